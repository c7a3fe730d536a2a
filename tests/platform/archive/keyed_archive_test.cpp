/*
 * Exercises the keyed archiver and unarchiver end to end. Graphs of dictionaries, arrays, scalars,
 * dates, rects and opaque objects are archived to binary property lists and read back, and
 * equality is checked both with operator== and through the JSON form from value_dump::dump.
 * Malformed archives are built directly with plist::BinaryPlistWriter through rawArchive and
 * classDict, whose $objects table starts with "$null" so that each index in those cases is the UID
 * that refers to it. Other tests check the element-and-form and late-data write paths against the
 * plain archiving of equivalent graphs, compare with an external Python tool, and bound read cost
 * and memory residue with the hostile_archives and memory_scan helpers.
 */
#include "platform/archive/keyed_archive.h"
#include "platform/files/byte_array_sink.h"
#include "platform/archive/property_list.h"
#include "support/python_tool.h"
#include "platform/crypto/secure_bytes.h"
#include "support/hostile_archives.h"
#include "support/memory_scan.h"
#include "support/value_dump.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using value_dump::dump;

// A record-like dictionary of the kind documents hold.
DictionaryPtr makeRecord(int i)
{
    // Each record mixes string, integer, date and 64-bit integer entries, so one record covers
    // several encodings; the index i keeps each record's name, url and password distinct, and the
    // password holds a dollar sign and a non-ASCII character.
    auto r = Dictionary::create();
    r->insert("name", QStringLiteral("Record %1").arg(i));
    r->insert("url", QStringLiteral("https://example.com/%1").arg(i));
    r->insert("password", QStringLiteral("pa$$w\u00f6rd-%1").arg(i));
    r->insert("usageCount", i);
    r->insert("creationDate", Date{1000.5 + i});
    // categoryID is the same std::int64_t in every record, so archives of many records carry many
    // equal numbers.
    r->insert("categoryID", std::int64_t{3});
    return r;
}

// Builds one root dictionary holding at least one value of each kind the archiver writes, with
// boundary numbers, empty and null forms, a shared dictionary and an opaque object; several tests
// below assert against it, so changing it changes what they check.
Value sampleGraph()
{
    // category is inserted twice into "categories" further down, which is what
    // SharedObjectsComeBackSharedAndMutable and the read-back identity checks rely on.
    auto category = Dictionary::create({{"cat_category", "Bank"}, {"cat_uniqueID", 7}});
    auto records = Array::create();
    for (int i = 0; i < 3; ++i)
        records->append(makeRecord(i));
    // The opaque object keeps a class name, a class chain and raw fields for a class the reader
    // does not turn into a native value; ForeignObjectIsWrittenBackUnchanged needs these kept
    // exactly.
    auto colour = OpaqueObject::create();
    colour->className = "NSColor";
    colour->classes = {"NSColor", "NSObject"};
    colour->fields.push_back({"NSColorSpace", {OpaqueObject::Node::Kind::Inline, Value(1), {}, {}}});
    // The explicit length 11 keeps the trailing NUL inside the QByteArray; the constructor without
    // a size would stop at the NUL and give 10 bytes.
    colour->fields.push_back(
        {"NSRGB", {OpaqueObject::Node::Kind::Inline, Value(QByteArray("0.5 0.25 1\0", 11)), {}, {}}});
    // This field is a Reference node while the two before it are Inline, so both node kinds are
    // written and read.
    colour->fields.push_back(
        {"NSName", {OpaqueObject::Node::Kind::Reference, Value("named"), {}, {}}});

    auto root = Dictionary::create();
    root->insert("docVersion", 40300);
    root->insert("null", Value());
    root->insert("flag", true);
    // The uint64 maximum fits only in an unsigned 64-bit value and the int64 minimum only in a
    // signed one, so these two check that the UInt and Int kinds stay apart after reading.
    root->insert("big", std::numeric_limits<std::uint64_t>::max());
    root->insert("min", std::numeric_limits<std::int64_t>::min());
    root->insert("ratio", 0.1);
    root->insert("text", QStringLiteral("\u20ac \U0001F511 caf\u00e9"));
    // A plain string equal to the archive's "$null" marker must read back as that text, not as a
    // null value.
    root->insert("nullText", "$null");
    root->insert("empty", QString());
    // 300 bytes is long enough that the length cannot be held in one byte.
    root->insert("blob", QByteArray(300, '\x7f'));
    root->insert("emptyBlob", QByteArray());
    // A negative date with a fractional part checks that times before the reference point and
    // below one second survive.
    root->insert("when", Date{-12345.125});
    root->insert("frame", Rect{10.5, -20, 820, 460.25});
    root->insert("records", records);
    root->insert("categories", Array::create({category, category}));
    root->insert("foreign", colour);
    return Value(root);
}

} // namespace

// The dump comparison gives a readable difference when it fails, while operator== compares the
// values themselves.
TEST(KeyedArchive, EveryValueKindRoundTrips)
{
    const Value graph = sampleGraph();
    QString error;
    const QByteArray bytes = KeyedArchiver::archivedData(graph, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    // "bplist00" is the binary property list magic, so the archiver writes the binary form, not
    // XML.
    ASSERT_TRUE(bytes.startsWith("bplist00"));

    const auto back = KeyedUnarchiver::unarchive(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(dump(*back), dump(graph));
    EXPECT_TRUE(*back == graph);

    // Kinds are kept, not just values.
    const DictionaryPtr root = back->toDictionary();
    EXPECT_EQ(root->value("docVersion").type(), Value::Type::Int);
    EXPECT_EQ(root->value("big").type(), Value::Type::UInt);
    EXPECT_EQ(root->value("ratio").type(), Value::Type::Real);
    EXPECT_EQ(root->value("when").type(), Value::Type::Date);
    EXPECT_EQ(root->value("nullText").toString(), "$null");
    EXPECT_TRUE(root->value("null").isNull());
    EXPECT_EQ(root->keys(), graph.toDictionary()->keys()) << "key order is kept";
}

// isSameObject checks identity, not equality: the unarchiver must map one UID to one object
// instead of decoding it again for each reference.
TEST(KeyedArchive, SharedObjectsComeBackSharedAndMutable)
{
    const QByteArray bytes = KeyedArchiver::archivedData(sampleGraph());
    const auto back = KeyedUnarchiver::unarchive(bytes);
    ASSERT_TRUE(back);
    const ArrayPtr categories = back->toDictionary()->value("categories").toArray();
    ASSERT_EQ(categories->size(), 2u);
    EXPECT_TRUE(categories->at(0).isSameObject(categories->at(1)));

    // Mutating the shared dictionary is seen through both references.
    categories->at(0).toDictionary()->insert("cat_category", "Changed");
    EXPECT_EQ(categories->at(1).toDictionary()->value("cat_category").toString(), "Changed");
}

// Identical bytes after read-then-write mean the opaque colour keeps its field order and node
// kinds and that archiving the same graph is repeatable.
TEST(KeyedArchive, ForeignObjectIsWrittenBackUnchanged)
{
    const QByteArray first = KeyedArchiver::archivedData(sampleGraph());
    const auto once = KeyedUnarchiver::unarchive(first);
    ASSERT_TRUE(once);
    const QByteArray second = KeyedArchiver::archivedData(*once);
    EXPECT_EQ(first, second) << "reading and writing again gives the same bytes";

    const OpaquePtr colour = once->toDictionary()->value("foreign").toObject();
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->className, "NSColor");
    EXPECT_EQ(colour->classes, (QStringList{"NSColor", "NSObject"}));
    ASSERT_TRUE(colour->field("NSName"));
    // The node kind read back is the one written, so writing again emits the field as it was.
    EXPECT_EQ(colour->field("NSName")->kind, OpaqueObject::Node::Kind::Reference);
}

// Each refusal returns an empty QByteArray and fills error when one is passed; the deep case
// passes no error pointer, so archivedData must work without one.
TEST(KeyedArchive, RefusesWhatCannotBeArchived)
{
    auto target = Dictionary::create({{"cat_category", "x"}});
    // Value::linkTo makes a link to another dictionary, which archivedData refuses instead of
    // following.
    auto withLink = Dictionary::create({{"categoryPtr", Value::linkTo(target)}});
    QString error;
    EXPECT_TRUE(KeyedArchiver::archivedData(Value(withLink), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    auto cyclic = Array::create();
    // The array holds itself, so the archiver must notice the cycle instead of recursing without
    // end.
    cyclic->append(Value(cyclic));
    error.clear();
    EXPECT_TRUE(KeyedArchiver::archivedData(Value(cyclic), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    cyclic->clear(); // break the cycle so the array is freed

    // Starting from one empty array, each pass wraps the previous value, giving kMaxNestingDepth +
    // 11 array levels, past the limit.
    Value deep = Value(Array::create());
    for (int i = 0; i < plist::kMaxNestingDepth + 10; ++i)
        deep = Value(Array::create({deep}));
    EXPECT_TRUE(KeyedArchiver::archivedData(deep).isEmpty());
}

// Archiving elements through a form writes what archiving edited copies of them would, and
// keeps the refusals of the ordinary path.
TEST(KeyedArchive, ElementsWrittenThroughAFormMatchTheirEditedCopies)
{
    // shared is held by both records, so the form path must keep one shared object across
    // elements, as the copies do when they insert the same Value.
    auto shared = Dictionary::create({{"cat_category", "Bank"}});
    auto first = makeRecord(1);
    first->insert("category", shared);
    first->insert("secret", "left out");
    auto second = makeRecord(2);
    second->insert("category", shared);
    // Drops "secret", replaces "usageCount", adds "extra" last (a constant: what a form writes
    // outlives the archiving).
    static const QString extra = QStringLiteral("extra");
    // The form receives each element and an EntryWriter; the order of its write calls becomes the
    // key order of the dictionary written for that element.
    const KeyedArchiver::DictionaryForm form = [](const Dictionary& d,
                                                  const KeyedArchiver::EntryWriter& write) {
        for (const auto& [key, value] : d) {
            if (key == "secret")
                continue;
            write(key, key == "usageCount" ? Value(qint64{-1}) : value);
        }
        write(extra, true);
    };
    // editedCopies builds the reference bytes: it runs the same form into fresh dictionaries and
    // archives them through the ordinary Value path, so any difference in the form path shows up
    // as a byte mismatch.
    const auto editedCopies = [&](const std::vector<const Dictionary*>& elements) {
        auto copies = Array::create();
        for (const Dictionary* d : elements) {
            auto copy = Dictionary::create();
            form(*d, [&](const QString& key, const Value& value) { copy->insert(key, value); });
            copies->append(copy);
        }
        return KeyedArchiver::archivedData(Value(copies));
    };

    // The lists cover zero, one and two elements and a repeated element; for the repeat, the form
    // path must give the same bytes as two separate copies of that record.
    const std::vector<std::vector<const Dictionary*>> lists = {
        {}, {first.get()}, {first.get(), second.get()}, {first.get(), second.get(), first.get()}};
    for (const auto& elements : lists) {
        SCOPED_TRACE(elements.size());
        const QByteArray bytes = KeyedArchiver::archivedData(elements, form);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, editedCopies(elements));
        // Prepared first and written later, its size known before its bytes: the same file.
        const std::unique_ptr<KeyedArchiver::Prepared> prepared = KeyedArchiver::prepare(elements, form);
        ASSERT_TRUE(prepared);
        // The size reported before writing must match the byte count that writeTo later produces.
        EXPECT_EQ(prepared->size(), std::uint64_t(bytes.size()));
        QByteArray written;
        ByteArraySink sink(written);
        ASSERT_TRUE(prepared->writeTo(sink));
        EXPECT_EQ(written, bytes);
    }

    // An element that reaches itself, a link and a graph too deep are refused, not looped on.
    auto cyclic = makeRecord(3);
    cyclic->insert("self", cyclic);
    auto linked = makeRecord(4);
    linked->insert("categoryPtr", Value::linkTo(shared));
    auto deep = makeRecord(5);
    Value nested = Value(Array::create());
    for (int i = 0; i < plist::kMaxNestingDepth + 10; ++i)
        nested = Value(Array::create({nested}));
    deep->insert("deep", nested);
    for (const Dictionary* bad : {cyclic.get(), linked.get(), deep.get()}) {
        QString error;
        // The bad element comes after a good one, so refusal must happen even once earlier
        // elements were accepted; prepare returns a null pointer in the same cases.
        EXPECT_TRUE(KeyedArchiver::archivedData({first.get(), bad}, form, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(KeyedArchiver::prepare({first.get(), bad}, form));
    }
    cyclic->remove("self"); // break the cycle so the record is freed
}

// Elements that hold more strings and dates than the first ones (the room the archive makes
// is judged from a few of them), with repeated strings, dates and numbers among them, are
// archived as their copies would be.
TEST(KeyedArchive, ElementsOfDifferentShapesMatchTheirCopies)
{
    std::vector<DictionaryPtr> records;
    // 3000 records in several shapes: the first five hold only a name, from 5 on they add url,
    // note, count and rating, from 1500 on two dates, and the seven records with i % 431 == 17
    // (17, 448, 879, 1310, 1741, 2172, 2603) carry 600 extra keys each.
    for (int i = 0; i < 3000; ++i) {
        auto r = Dictionary::create();
        // Names repeat every 1000 records, so each name string occurs three times.
        r->insert("name", QStringLiteral("Record %1").arg(i % 1000));
        if (i >= 5) {
            r->insert("url", QStringLiteral("https://example.com/%1").arg(i));
            r->insert("note", QStringLiteral("line %1\nline \u00e9%2").arg(i % 7).arg(i));
            // i % 11 and i % 13 give only 11 and 13 distinct values, so numbers repeat across many
            // records.
            r->insert("usageCount", i % 11);
            r->insert("rating", 0.5 * (i % 13));
        }
        if (i % 431 == 17) { // a few records with many more values than the others
            for (int k = 0; k < 600; ++k) {
                const QString key = QStringLiteral("extra %1").arg(k);
                if (k % 2)
                    r->insert(key, Date{5000.25 + k * 3000 + i});
                else
                    r->insert(key, QStringLiteral("value %1 of %2").arg(k).arg(i));
            }
        }
        if (i >= 1500) {
            r->insert("creationDate", Date{1000.5 + i});
            // modificationDate uses i % 100, so each of its 100 values recurs 15 times among the
            // 1500 dated records.
            r->insert("modificationDate", Date{1000.5 + i % 100});
        }
        records.push_back(r);
    }
    std::vector<const Dictionary*> elements;
    auto copies = Array::create();
    for (const DictionaryPtr& r : records) {
        elements.push_back(r.get());
        // Each copy is a fresh dictionary with the same entries in the same order, forming the
        // reference graph for the elements path.
        auto copy = Dictionary::create();
        for (const auto& [key, value] : *r)
            copy->insert(key, value);
        copies->append(copy);
    }
    // asItIs writes every entry unchanged, so the elements path and the ordinary path get the same
    // content and differ only in how the input is walked.
    const KeyedArchiver::DictionaryForm asItIs = [](const Dictionary& d,
                                                    const KeyedArchiver::EntryWriter& write) {
        for (const auto& [key, value] : d)
            write(key, value);
    };
    const QByteArray bytes = KeyedArchiver::archivedData(elements, asItIs);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, KeyedArchiver::archivedData(Value(copies)));
    const std::optional<Value> back = KeyedUnarchiver::unarchive(bytes);
    ASSERT_TRUE(back && back->isArray());
    EXPECT_EQ(dump(*back), dump(Value(copies)));
}

// Data given late, as the file is written, takes the place of its stand-in: the file is the
// archive of the graph with those bytes in it. A source that gives other than it announced, or
// a sink that refuses, fails the archive.
TEST(KeyedArchive, LateDataTakesItsStandInsPlace)
{
    // 3 MiB + 5 is 3145733 bytes, so the 100000-byte chunks in source are 31 full ones and a final
    // one of 45733 bytes.
    QByteArray large(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    // char(i * 13) varies from byte to byte, so a dropped, repeated or shifted chunk changes the
    // output.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 13);
    // rootWith builds the graph around part: with large it gives the expected bytes, with
    // late.standIn it gives the graph in which archiveTo swaps that one buffer for the late bytes.
    const auto rootWith = [](const QByteArray& part) {
        return Value(Dictionary::create({{"version", qint64{40300}},
                                         {"records", part},
                                         {"salt", QByteArray("12345678")},
                                         {"same bytes, other buffer", QByteArray("x")}}));
    };
    // expected holds the large bytes inline through the ordinary path; the late path must
    // reproduce it byte for byte.
    const QByteArray expected = KeyedArchiver::archivedData(rootWith(large));
    ASSERT_FALSE(expected.isEmpty());

    KeyedArchiver::LateData late;
    late.standIn = QByteArray("x"); // equal bytes elsewhere in the graph are not the stand-in
    // size is announced before any late byte arrives and is checked against what source actually
    // writes, as the failing cases below show.
    late.size = std::uint64_t(large.size());
    // source streams large into the sink in 100000-byte chunks and returns false as soon as the
    // sink refuses a write.
    late.source = [&large](ByteSink& out) {
        for (qsizetype at = 0; at < large.size(); at += 100000)
            if (!out.write(large.constData() + at, std::size_t(std::min<qsizetype>(100000, large.size() - at))))
                return false;
        return true;
    };
    QByteArray written;
    ByteArraySink sink(written);
    QString error;
    // rootWith(late.standIn) stores an implicitly shared copy of late.standIn, so the graph holds
    // the very buffer archiveTo looks for.
    ASSERT_TRUE(KeyedArchiver::archiveTo(rootWith(late.standIn), sink, late, &error)) << error.toStdString();
    EXPECT_EQ(written, expected);

    // A source that gives a byte too few, or says it failed.
    for (const bool shortByOne : {true, false}) {
        // bad keeps late's standIn and size and replaces only source.
        KeyedArchiver::LateData bad = late;
        bad.source = [&large, shortByOne](ByteSink& out) {
            const std::size_t n = std::size_t(large.size()) - (shortByOne ? 1 : 0);
            // Either way the sink accepted every byte that was given, yet archiveTo must fail:
            // once for a count one short of size, once for a false return.
            return out.write(large.constData(), n) && shortByOne; // else: all given, but failed
        };
        QByteArray partial;
        ByteArraySink partialSink(partial);
        error.clear();
        EXPECT_FALSE(KeyedArchiver::archiveTo(rootWith(bad.standIn), partialSink, bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }

    // A stand-in that is not in the graph (equal bytes in another buffer, as a copy that no
    // longer shares would be), or that is in it twice: nothing is written, and it fails. An
    // archive written anyway would hold a one-byte part in place of the large one.
    const Value twice(Dictionary::create({{"records", late.standIn}, {"again", late.standIn}}));
    for (const auto& [name, root] : {std::pair{"a copy in its place", rootWith(QByteArray("x"))},
                                     std::pair{"an empty stand-in", rootWith(QByteArray())},
                                     std::pair{"twice", twice}}) {
        SCOPED_TRACE(name);
        KeyedArchiver::LateData lost = late;
        // Only this case empties lost.standIn, matching the empty QByteArray that
        // rootWith(QByteArray()) places in the graph.
        if (std::string(name) == "an empty stand-in")
            lost.standIn = QByteArray();
        // asked must stay false: the graph is checked for exactly one occurrence of the standIn
        // buffer before source is ever called.
        bool asked = false;
        lost.source = [&](ByteSink& out) {
            asked = true;
            return late.source(out);
        };
        QByteArray nothing;
        ByteArraySink nothingSink(nothing);
        error.clear();
        EXPECT_FALSE(KeyedArchiver::archiveTo(root, nothingSink, lost, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(nothing.isEmpty());
        EXPECT_FALSE(asked);
    }
}

// Dictionaries read with the same keys in the same order share one key list; others read as
// they were written.
TEST(KeyedArchive, DictionariesOfTheSameKeysShareTheirKeyList)
{
    // dict wraps a new Dictionary in a Value so dictionaries can be nested inside the Array
    // initializer.
    const auto dict = [](std::initializer_list<Dictionary::Entry> entries) {
        return Value(Dictionary::create(entries));
    };
    // Items 0, 1, 5 and 7 and the dictionary nested in item 5 have keys a then b; item 2 has them
    // reversed, 3 adds c, 4 lacks b and 6 is empty, so only the first group may share a key list.
    const ArrayPtr written = Array::create({
        dict({{"a", 1}, {"b", "x"}}),
        dict({{"a", 2}, {"b", "y"}}),
        dict({{"b", 3}, {"a", "z"}}),
        dict({{"a", 4}, {"b", "w"}, {"c", true}}),
        dict({{"a", 5}}),
        dict({{"a", 6}, {"b", Value(Array::create({dict({{"a", 7}, {"b", "nested"}})}))}}),
        dict({}),
        dict({{"a", 8}, {"b", "v"}}),
    });
    const std::optional<Value> read = KeyedUnarchiver::unarchive(KeyedArchiver::archivedData(Value(written)));
    ASSERT_TRUE(read);
    // Sharing key lists must not change any value: the read graph still equals the written one.
    EXPECT_EQ(*read, Value(written));
    const ArrayPtr items = read->toArray();
    const auto at = [&](std::size_t i) { return items->at(i).toDictionary(); };
    for (const std::size_t same : {1, 5, 7})
        EXPECT_TRUE(at(0)->sharesKeysWith(*at(same))) << same;
    // The nested dictionary sits in an array inside item 5, so sharing holds across nesting
    // levels, not only among siblings.
    EXPECT_TRUE(at(0)->sharesKeysWith(*at(5)->value("b").toArray()->at(0).toDictionary()));
    for (const std::size_t other : {2, 3, 4, 6})
        EXPECT_FALSE(at(0)->sharesKeysWith(*at(other))) << other;
}

TEST(KeyedArchive, ReadsArchiveWrittenByPlistlib)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("python.archive");
    // The tool is run with "write" and the path; it writes an archive there and reports in json
    // the dump form the reader is expected to produce.
    const PythonToolRun written = runPythonTool("keyed_archive_tool.py", {"write", path});
    ASSERT_TRUE(written.ok()) << written.problem();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    const auto value = KeyedUnarchiver::unarchive(f.readAll(), &error);
    ASSERT_TRUE(value) << error.toStdString();
    EXPECT_EQ(written.json, dump(*value).toObject());

    // The two references to one category are one object here too.
    const ArrayPtr categories = value->toDictionary()->value("categories").toArray();
    EXPECT_TRUE(categories->at(0).isSameObject(categories->at(1)));
}

// The reverse direction: the archive is written to a file, and the Python tool walks it with its
// own reader and reports the dump of what it found.
TEST(KeyedArchive, ArchiveIsWalkedByIndependentReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ours.archive");
    const Value graph = sampleGraph();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(KeyedArchiver::archivedData(graph));
    f.close();

    const PythonToolRun read = runPythonTool("keyed_archive_tool.py", {"read", path});
    ASSERT_TRUE(read.ok()) << read.problem();
    EXPECT_EQ(read.json, dump(graph).toObject());
}

TEST(KeyedArchive, ReadsXmlArchive)
{
    // $top.root names UID 1, a dictionary whose NS.keys and NS.objects are parallel UID arrays
    // pairing 2 with 3 and 4 with 5, with class UID 7; UID 5 is a string object of class UID 6, so
    // reading must unwrap its NS.string instead of keeping an opaque object.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
 <key>$archiver</key><string>NSKeyedArchiver</string>
 <key>$version</key><integer>100000</integer>
 <key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
 <key>$objects</key><array>
  <string>$null</string>
  <dict>
   <key>NS.keys</key><array><dict><key>CF$UID</key><integer>2</integer></dict><dict><key>CF$UID</key><integer>4</integer></dict></array>
   <key>NS.objects</key><array><dict><key>CF$UID</key><integer>3</integer></dict><dict><key>CF$UID</key><integer>5</integer></dict></array>
   <key>$class</key><dict><key>CF$UID</key><integer>7</integer></dict>
  </dict>
  <string>LRA</string>
  <integer>40302</integer>
  <string>GFU</string>
  <dict><key>NS.string</key><string>http://example.com/x</string><key>$class</key><dict><key>CF$UID</key><integer>6</integer></dict></dict>
  <dict><key>$classname</key><string>NSMutableString</string><key>$classes</key><array><string>NSMutableString</string><string>NSString</string><string>NSObject</string></array></dict>
  <dict><key>$classname</key><string>NSDictionary</string><key>$classes</key><array><string>NSDictionary</string><string>NSObject</string></array></dict>
 </array>
</dict></plist>)";
    QString error;
    const auto value = KeyedUnarchiver::unarchive(xml, &error);
    ASSERT_TRUE(value) << error.toStdString();
    const DictionaryPtr d = value->toDictionary();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value("LRA").toInt64(), 40302);
    EXPECT_EQ(d->value("GFU").toString(), "http://example.com/x");
}

namespace {

// Builds a binary archive from raw $objects, for malformed cases.
QByteArray rawArchive(const std::function<std::vector<plist::Ref>(plist::BinaryPlistWriter&)>& objects,
                      std::uint64_t rootUid = 1, const QString& archiver = "NSKeyedArchiver")
{
    // objects(w) supplies the $objects entries in UID order, so the element at index n is UID n;
    // $top maps "root" to rootUid, default 1, and archiver defaults to "NSKeyedArchiver", so only
    // callers that pass another name hit that check.
    plist::BinaryPlistWriter w;
    const plist::Ref objs = w.addArray(objects(w));
    const plist::Ref top = w.addDictionary({w.addString("root")}, {w.addUid(rootUid)});
    // Keys and values are paired by position, so the two lists must stay the same length and
    // order.
    const plist::Ref archive = w.addDictionary(
        {w.addString("$version"), w.addString("$archiver"), w.addString("$top"), w.addString("$objects")},
        {w.addInt(100000), w.addString(archiver), top, objs});
    return w.finish(archive);
}

// classDict builds a minimal class record: the given name as $classname and a one-entry $classes
// chain holding only that name.
plist::Ref classDict(plist::BinaryPlistWriter& w, const QString& name)
{
    return w.addDictionary({w.addString("$classname"), w.addString("$classes")},
                           {w.addString(name), w.addArray({w.addString(name)})});
}

} // namespace

// Each case must be refused with a non-empty error instead of crashing or returning a partial
// graph.
TEST(KeyedArchive, BadArchivesFailCleanly)
{
    using W = plist::BinaryPlistWriter;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray good = KeyedArchiver::archivedData(sampleGraph());
    // flipped differs from a good archive only in its first magic byte; the truncated case keeps
    // only the first half, losing the trailer at the end of the binary plist.
    QByteArray flipped = good;
    flipped[0] = 'x';

    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"wrong magic", flipped},
        {"truncated", good.left(good.size() / 2)},
        {"not an archive", plist::writeBinary(Value(Dictionary::create({{"a", 1}})))},
        {"top is an array", plist::writeBinary(Value(Array::create({Value(1)})))},
        {"other archiver", rawArchive([](W& w) { return std::vector<plist::Ref>{w.addString("$null"), w.addInt(1)}; },
                                      1, "Other")},
        {"root UID out of range",
         rawArchive([](W& w) { return std::vector<plist::Ref>{w.addString("$null"), w.addInt(1)}; }, 9)},
        {"object is a bare array",
         rawArchive([](W& w) { return std::vector<plist::Ref>{w.addString("$null"), w.addArray({})}; })},
        {"object is a bare UID",
         rawArchive([](W& w) { return std::vector<plist::Ref>{w.addString("$null"), w.addUid(0)}; })},
        {"object without class",
         rawArchive([](W& w) {
             // UID 1 is a dictionary with no $class entry.
             return std::vector<plist::Ref>{w.addString("$null"),
                                            w.addDictionary({w.addString("NS.objects")}, {w.addArray({})})};
         })},
        {"class UID out of range",
         rawArchive([](W& w) {
             // $class names UID 40, but the table has only two entries.
             return std::vector<plist::Ref>{w.addString("$null"),
                                            w.addDictionary({w.addString("$class")}, {w.addUid(40)})};
         })},
        {"class is not a dictionary",
         rawArchive([](W& w) {
             // $class points at UID 2, a plain string instead of a class dictionary.
             return std::vector<plist::Ref>{w.addString("$null"),
                                            w.addDictionary({w.addString("$class")}, {w.addUid(2)}),
                                            w.addString("NSArray")};
         })},
        {"array that contains itself",
         rawArchive([](W& w) {
             // The array at UID 1 lists UID 1 among its own objects, a cycle the reader must
             // refuse.
             return std::vector<plist::Ref>{
                 w.addString("$null"),
                 w.addDictionary({w.addString("NS.objects"), w.addString("$class")},
                                 {w.addArray({w.addUid(1)}), w.addUid(2)}),
                 classDict(w, "NSMutableArray")};
         })},
        {"object that is its own class",
         rawArchive([](W& w) {
             // UID 1 names itself as its own class.
             return std::vector<plist::Ref>{w.addString("$null"),
                                            w.addDictionary({w.addString("$class")}, {w.addUid(1)})};
         })},
        {"dictionary keys and objects differ",
         rawArchive([](W& w) {
             // NS.keys has one entry and NS.objects none, so keys and objects cannot be paired.
             return std::vector<plist::Ref>{
                 w.addString("$null"),
                 w.addDictionary({w.addString("NS.keys"), w.addString("NS.objects"), w.addString("$class")},
                                 {w.addArray({w.addUid(3)}), w.addArray({}), w.addUid(2)}),
                 classDict(w, "NSMutableDictionary"), w.addString("k")};
         })},
        {"element is not a UID",
         rawArchive([](W& w) {
             // The array element is the integer 5, not a UID.
             return std::vector<plist::Ref>{
                 w.addString("$null"),
                 w.addDictionary({w.addString("NS.objects"), w.addString("$class")},
                                 {w.addArray({w.addInt(5)}), w.addUid(2)}),
                 classDict(w, "NSArray")};
         })},
        {"string object without string",
         rawArchive([](W& w) {
             // NS.string holds an integer instead of a string.
             return std::vector<plist::Ref>{w.addString("$null"),
                                            w.addDictionary({w.addString("NS.string"), w.addString("$class")},
                                                            {w.addInt(3), w.addUid(2)}),
                                            classDict(w, "NSMutableString")};
         })},
        {"object with two classes",
         rawArchive([](W& w) {
             // The same $class key appears twice in one dictionary.
             return std::vector<plist::Ref>{w.addString("$null"),
                                            w.addDictionary({w.addString("$class"), w.addString("$class")},
                                                            {w.addUid(2), w.addUid(2)}),
                                            classDict(w, "NSArray")};
         })},
        {"date without time",
         rawArchive([](W& w) {
             // An object of class NSDate with no NS.time entry.
             return std::vector<plist::Ref>{w.addString("$null"),
                                            w.addDictionary({w.addString("$class")}, {w.addUid(2)}),
                                            classDict(w, "NSDate")};
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(KeyedUnarchiver::unarchive(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(KeyedArchive, DeepNestingFailsCleanly)
{
    // A chain of arrays deeper than the limit, each pointing to the next.
    const int depth = plist::kMaxNestingDepth + 5;
    // $objects holds $null, the array class at UID 1, then depth arrays from UID 2 on; rootUid 2
    // starts the chain at the first array.
    const QByteArray bytes = rawArchive([depth](plist::BinaryPlistWriter& w) {
        std::vector<plist::Ref> objects{w.addString("$null"), classDict(w, "NSArray")};
        for (int i = 0; i < depth; ++i) {
            // The array pushed at step i becomes UID objects.size(), so objects.size() + 1 is the
            // next array's UID; the last gets 0, adds no item and ends the chain.
            const std::uint64_t next = i + 1 < depth ? static_cast<std::uint64_t>(objects.size() + 1) : 0;
            std::vector<plist::Ref> items;
            if (next)
                items.push_back(w.addUid(next));
            objects.push_back(w.addDictionary({w.addString("NS.objects"), w.addString("$class")},
                                              {w.addArray(items), w.addUid(1)}));
        }
        return objects;
    }, 2);
    QString error;
    EXPECT_FALSE(KeyedUnarchiver::unarchive(bytes, &error));
    EXPECT_FALSE(error.isEmpty());
}

// rectFromString accepts exactly two brace pairs of two finite numbers, with or without spaces,
// and gives nullopt for a missing or extra number, NaN, infinity, a flat list or an empty string.
TEST(KeyedArchive, RectStrings)
{
    struct Case {
        const char* text;
        std::optional<Rect> rect;
    };
    const Case cases[] = {
        {"{{0, 0}, {820, 460}}", Rect{0, 0, 820, 460}},
        {"{{10.5, -20}, {1e3, 0.25}}", Rect{10.5, -20, 1000, 0.25}},
        {"{{1,2},{3,4}}", Rect{1, 2, 3, 4}},
        {"{{1, 2}, {3}}", std::nullopt},
        {"{{1, 2}, {3, 4, 5}}", std::nullopt},
        {"{{nan, 2}, {3, 4}}", std::nullopt},
        {"{{inf, 2}, {3, 4}}", std::nullopt},
        {"{1, 2, 3, 4}", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rectFromString(QString::fromLatin1(c.text)), c.rect);
    }
    // rectToString writes the spaced form, 820 with no decimal point and 0.1 as the short text,
    // not a long binary expansion.
    EXPECT_EQ(rectToString(Rect{0, 0, 820, 460}), "{{0, 0}, {820, 460}}");
    EXPECT_EQ(rectToString(Rect{10.5, -2, 0.1, 3}), "{{10.5, -2}, {0.1, 3}}");
}

// 20000 records make an archive far larger than the other round-trip cases, checked with
// operator== alone.
TEST(KeyedArchive, LargeArchiveRoundTrips)
{
    auto records = Array::create();
    for (int i = 0; i < 20000; ++i)
        records->append(makeRecord(i));
    const Value root(records);
    const QByteArray bytes = KeyedArchiver::archivedData(root);
    ASSERT_FALSE(bytes.isEmpty());
    const auto back = KeyedUnarchiver::unarchive(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == root);
}

// Arrays of many items are read by several threads where that gives the same graph: items
// that share an object, that come twice, that hold or are referred to from elsewhere must come
// back as reading them in turn gives them.
TEST(KeyedArchive, LargeArraysComeBackAsReadInTurn)
{
    constexpr int kCount = 20000;
    const auto records = [] {
        auto items = Array::create();
        for (int i = 0; i < kCount; ++i)
            items->append(makeRecord(i));
        return items;
    };
    struct Case {
        const char* name;
        std::function<Value()> graph;
        // Pairs of paths (item index, key or empty) that must be one object.
        std::vector<std::pair<std::pair<int, const char*>, std::pair<int, const char*>>> same;
    };
    // Every record gets one of two shared categories by index parity, so items 0 and kCount - 2,
    // both even, must share the "Bank" dictionary.
    const auto withSharedCategories = [&] {
        auto items = records();
        const DictionaryPtr categories[] = {Dictionary::create({{"cat_category", "Bank"}}),
                                            Dictionary::create({{"cat_category", "Mail"}})};
        for (int i = 0; i < kCount; ++i)
            items->at(i).toDictionary()->insert("category", categories[i % 2]);
        return Value(items);
    };
    // Item 5 is set again at index kCount - 10, so one dictionary appears twice in the array.
    const auto withItemTwice = [&] {
        auto items = records();
        items->set(kCount - 10, items->at(5));
        return Value(items);
    };
    // Item kCount - 100 holds item 10 under "next", so an earlier item is also reached from inside
    // a later one.
    const auto withItemInItem = [&] {
        auto items = records();
        items->at(kCount - 100).toDictionary()->insert("next", items->at(10));
        return Value(items);
    };
    // The last record is also held under "shown", a key that comes after "records" in the
    // dictionary.
    const auto itemReferredAfter = [&] {
        auto items = records();
        return Value(Dictionary::create({{"records", items}, {"shown", items->at(kCount - 1)}}));
    };
    // Here "shown" comes before "records", so the last record is met before its array.
    const auto itemReferredBefore = [&] {
        auto items = records();
        return Value(Dictionary::create({{"shown", items->at(kCount - 1)}, {"records", items}}));
    };
    const Case cases[] = {
        {"items share objects", withSharedCategories, {{{0, "category"}, {kCount - 2, "category"}}}},
        {"an item comes twice", withItemTwice, {{{5, ""}, {kCount - 10, ""}}}},
        {"an item holds another", withItemInItem, {{{10, ""}, {kCount - 100, "next"}}}},
        {"an item is referred to after its array", itemReferredAfter, {}},
        {"an item is referred to before its array", itemReferredBefore, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value graph = c.graph();
        const QByteArray bytes = KeyedArchiver::archivedData(graph);
        ASSERT_FALSE(bytes.isEmpty());
        QString error;
        const auto back = KeyedUnarchiver::unarchive(bytes, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_TRUE(*back == graph);
        const DictionaryPtr root = back->toDictionary();
        // Graphs with a dictionary root keep the records under "records"; the others are the array
        // itself.
        const ArrayPtr items = root ? root->value("records").toArray() : back->toArray();
        ASSERT_TRUE(items);
        if (root) {
            // In both referred cases "shown" must be the same object as the last item, not an
            // equal copy.
            EXPECT_TRUE(root->value("shown").isSameObject(items->at(kCount - 1)));
        }
        const auto at = [&](std::pair<int, const char*> path) {
            const Value& item = items->at(static_cast<std::size_t>(path.first));
            // An empty key means the item itself; otherwise the value the item holds under that
            // key.
            return *path.second ? item.toDictionary()->value(path.second) : item;
        };
        for (const auto& [a, b] : c.same)
            EXPECT_TRUE(at(a).isSameObject(at(b)));
    }

    // Items of two large arrays, each read by several threads, referred to after both.
    const ArrayPtr first = records(), second = records();
    const Value both(Dictionary::create({{"first", first}, {"second", second},
                                         {"lastOfFirst", first->at(kCount - 1)},
                                         {"firstOfSecond", second->at(0)}}));
    const auto back = KeyedUnarchiver::unarchive(KeyedArchiver::archivedData(both));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == both);
    const DictionaryPtr root = back->toDictionary();
    EXPECT_TRUE(root->value("lastOfFirst").isSameObject(root->value("first").toArray()->at(kCount - 1)));
    EXPECT_TRUE(root->value("firstOfSecond").isSameObject(root->value("second").toArray()->at(0)));
}

// A fault in an item far into a large array is met as reading in turn meets it.
TEST(KeyedArchive, FaultsDeepInLargeArraysFailCleanly)
{
    using W = plist::BinaryPlistWriter;
    // Items begin at UID 4, so the faulty item kCount - 7 is UID 19997, near the end of the array.
    constexpr std::uint64_t kCount = 20000;
    constexpr std::uint64_t kFaulty = kCount - 7;
    // $objects: $null, the array, its class, the date class, then the items (dates).
    const auto arrayOf = [&](const std::function<plist::Ref(W&)>& faulty) {
        return rawArchive([&](W& w) {
            std::vector<plist::Ref> uids;
            for (std::uint64_t i = 0; i < kCount; ++i)
                uids.push_back(w.addUid(4 + i));
            // UID 1 is the array, 2 its class and 3 the date class; every good item is a date
            // whose NS.time is its index.
            std::vector<plist::Ref> objects{
                w.addString("$null"),
                w.addDictionary({w.addString("NS.objects"), w.addString("$class")},
                                {w.addArray(uids), w.addUid(2)}),
                classDict(w, "NSArray"), classDict(w, "NSDate")};
            for (std::uint64_t i = 0; i < kCount; ++i)
                objects.push_back(i == kFaulty ? faulty(w)
                                               : w.addDictionary({w.addString("NS.time"), w.addString("$class")},
                                                                 {w.addReal(double(i)), w.addUid(3)}));
            return objects;
        });
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    // Each case pairs an archive with a phrase its error must contain, so the fault is reported as
    // it would be when reading the items in turn.
    const Case cases[] = {
        {"a date without time",
         arrayOf([](W& w) { return w.addDictionary({w.addString("$class")}, {w.addUid(3)}); }),
         "holds no time"},
        {"an item that holds its array",
         arrayOf([](W& w) {
             // The item lists UID 1, the array that holds it, which makes a cycle.
             return w.addDictionary({w.addString("NS.objects"), w.addString("$class")},
                                    {w.addArray({w.addUid(1)}), w.addUid(2)});
         }),
         "cycle"},
        {"an item whose class is out of range",
         arrayOf([](W& w) { return w.addDictionary({w.addString("$class")}, {w.addUid(kCount * 2)}); }),
         "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(KeyedUnarchiver::unarchive(c.bytes, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    // The same array without the fault reads.
    const auto fine = KeyedUnarchiver::unarchive(arrayOf([](W& w) {
        return w.addDictionary({w.addString("NS.time"), w.addString("$class")}, {w.addReal(1.5), w.addUid(3)});
    }));
    ASSERT_TRUE(fine);
    ASSERT_EQ(fine->toArray()->size(), kCount);
    EXPECT_EQ(fine->toArray()->at(kFaulty).type(), Value::Type::Date);
}

// Inputs that once made a read-write-read cycle give a different graph: each must come back
// the same after being written again.
TEST(KeyedArchive, FuzzFoundInputsRoundTrip)
{
    // KEYMORA_TEST_DATA_DIR is a macro for the test data directory; every *.bplist file in its
    // keyed folder is checked, and the test fails if none is found.
    const QDir dir(QStringLiteral(KEYMORA_TEST_DATA_DIR "/keyed"));
    const QStringList files = dir.entryList({"*.bplist"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto first = KeyedUnarchiver::unarchive(f.readAll());
        if (!first)
            continue; // refusing is fine; a wrong second reading is not
        const QByteArray again = KeyedArchiver::archivedData(*first);
        ASSERT_FALSE(again.isEmpty());
        const auto second = KeyedUnarchiver::unarchive(again);
        ASSERT_TRUE(second);
        // second is compared with first, not with the file, so a first reading may differ from the
        // file as long as writing it again keeps it.
        EXPECT_TRUE(*second == *first);
    }
}

// Archives that share or overlap their objects so that a few hundred kilobytes would decode
// into gigabytes: each is read with each property-list object decoded once, or refused as
// damaged, and in both cases at a cost within the budget its size gives.
TEST(KeyedArchive, AmplifyingArchivesDecodeOnceOrAreRefused)
{
    struct Case {
        const char* shape;
        int n;
        bool opens;
    };
    // Each case names a shape that hostile_archives::make builds at size n; opens says whether
    // reading must succeed, and a refused one must report damage.
    const Case cases[] = {
        {"exponential", 4, true},       // a small tree of 16 leaves is fine
        {"exponential", 24, false},     // 2^24 leaves from under a kilobyte
        {"shared-offsets", 16000, true},
        {"shared-numbers", 16000, true},
        {"shared-object", 16000, true},
        {"overlapping", 16000, false},  // 16,000 distinct strings of 32 KB in 560 KB
        {"shared-bytes", 16000, false}, // 16,000 distinct strings made from one 16 KB buffer
        {"shared-bytes", 4, true},
        {"xml-chain", 24, true},
        {"xml-shared", 16000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.shape)).arg(c.n).toStdString());
        const QByteArray bytes = hostile_archives::make(QLatin1String(c.shape), c.n);
        ASSERT_FALSE(bytes.isEmpty());
        QString error;
        plist::ReadCost cost;
        // This overload reads the object named "root" under $top and fills cost; budget must be at
        // least readBudgetFor the input size, and spent must stay within budget whether the read
        // succeeds or not.
        const auto root = KeyedUnarchiver::unarchive(bytes, QStringLiteral("root"), &error, &cost);
        EXPECT_EQ(root.has_value(), c.opens) << error.toStdString();
        EXPECT_LE(cost.spent, cost.budget);
        EXPECT_GE(cost.budget, plist::readBudgetFor(static_cast<std::size_t>(bytes.size())));
        if (!c.opens)
            EXPECT_TRUE(error.contains(QLatin1String("damaged"))) << error.toStdString();
        // Only the shared shapes other than "shared-bytes" point many UIDs at one object, so only
        // they get the identity checks.
        const bool manyToOne = QByteArray(c.shape).contains("shared") && c.shape != QByteArray("shared-bytes");
        if (!root || !manyToOne)
            continue;
        // The many UIDs come back as one object: the same array, or one string buffer (a
        // string is kept for sharing from its second use on).
        const ArrayPtr items = root->toArray();
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), std::size_t(c.n));
        const Value& last = items->at(items->size() - 1);
        EXPECT_TRUE(items->at(0).isSameObject(last));
        // When the shared object is a string, item 1 and the last item must point at one buffer of
        // 16384 characters, not hold equal copies.
        if (const QString* s = items->at(1).stringPtr()) {
            EXPECT_EQ(s->size(), 16384);
            EXPECT_EQ(s->constData(), last.stringPtr()->constData());
        }
    }
}

// A file written by our archiver costs about one unit a byte to read: far inside its budget.
TEST(KeyedArchive, OrdinaryArchivesCostAboutTheirSize)
{
    // 2000 ordinary records; the bound of twice the byte count allows, for example, at most
    // 2,000,000 units for a 1,000,000-byte archive.
    auto records = Array::create();
    for (int i = 0; i < 2000; ++i)
        records->append(makeRecord(i));
    const QByteArray bytes = KeyedArchiver::archivedData(Value(records));
    ASSERT_FALSE(bytes.isEmpty());
    plist::ReadCost cost;
    QString error;
    ASSERT_TRUE(KeyedUnarchiver::unarchive(bytes, QStringLiteral("root"), &error, &cost));
    EXPECT_LE(cost.spent, 2 * static_cast<std::uint64_t>(bytes.size()));
}

// A string object whose bytes are meant to be ASCII but hold one above 0x7F has been damaged:
// the archive is refused rather than read with an altered record.
TEST(KeyedArchive, RefusesAsciiStringsWithHighBytes)
{
    // 0x7F, the highest ASCII byte, must read; 0x80 and above must be refused with an error that
    // mentions ASCII.
    for (const int byte : {0x7F, 0x80, 0xE9, 0xFF}) {
        SCOPED_TRACE(byte);
        const QByteArray bytes = hostile_archives::make(QStringLiteral("keyed-high-byte"), byte);
        ASSERT_FALSE(bytes.isEmpty());
        QString error;
        const auto root = KeyedUnarchiver::unarchive(bytes, &error);
        if (byte <= 0x7F) {
            ASSERT_TRUE(root) << error.toStdString();
            // For the accepted byte, the password must hold that byte as one character in the
            // expected place, unchanged.
            EXPECT_EQ(root->toDictionary()->value("password").toString(),
                      QStringLiteral("caf%1 au lait").arg(QChar(byte)));
        } else {
            EXPECT_FALSE(root);
            EXPECT_TRUE(error.contains(QLatin1String("ASCII"))) << error.toStdString();
        }
    }
}

// Archiving a document writes its strings (passwords among them) into the writer's scratch
// buffers, which grow and are freed: none may leave a plain copy behind in freed memory.
TEST(KeyedArchive, ArchivingLeavesNoPlainCopyOfItsStrings)
{
    // kKey is the XOR mask handed to memory_scan; the same mask must be used to build the hidden
    // canary and to search for it.
    constexpr char kKey = 0x5A;
    // The canary, XOR-ed: the test never holds it in plain bytes.
    QByteArray hidden = memory_scan::xored("Canary-", kKey);
    // Twelve random letters, each stored XOR-ed, make the canary unique to this run, so leftovers
    // from other runs are unlikely to match.
    for (int i = 0; i < 12; ++i)
        hidden.append(static_cast<char>(('a' + QRandomGenerator::global()->bounded(26)) ^ kKey));
    {
        // Made in UTF-16 straight from the hidden form, so no plain 8-bit copy exists.
        QString canary(hidden.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < hidden.size(); ++i)
            canary[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(hidden.at(i) ^ kKey)));
        auto records = Array::create();
        for (int i = 0; i < 2000; ++i) {
            DictionaryPtr r = makeRecord(i);
            // i % 100 == 3 picks 20 of the 2000 records (3, 103, ..., 1903), which gives the 20
            // occurrences expected while the archive is alive.
            if (i % 100 == 3) // distinct passwords that all begin with the canary
                r->insert("password", canary + QString::number(i));
            records->append(r);
        }
        // Clearing canary drops the test's own copy before archiving starts.
        canary.clear();
        QByteArray archive = KeyedArchiver::archivedData(Value(records));
        ASSERT_FALSE(archive.isEmpty());
        EXPECT_EQ(memory_scan::occurrences(hidden, kKey), 20); // in the archive, still alive
        // secureWipe overwrites the archive itself, so any occurrence found after this block must
        // come from memory the archiver freed.
        crypto::secureWipe(archive);
    }
    // Once the block ends, records and archive are gone; zero occurrences means no freed buffer
    // still holds the canary in plain form.
    EXPECT_EQ(memory_scan::occurrences(hidden, kKey), 0);
}
