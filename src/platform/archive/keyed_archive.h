#pragma once

// Keyed archives: the object-graph format in which documents and their encrypted parts are
// stored. A property list {"$archiver": "NSKeyedArchiver", "$version": 100000,
// "$top": {"root": UID}, "$objects": ["$null", ...]} whose objects refer to each other by UID.
//
// Strings, numbers and plain data stand in $objects as themselves; dictionaries, arrays,
// dates and rectangles are objects with a $class; an object of any other class is read into
// an OpaqueObject and written back unchanged.

#include "platform/archive/property_list.h"
#include "platform/value/value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KeyedArchiver {
public:
    // The archive of `root` as a binary property list. Empty, with a message, when the graph
    // holds a link or a cycle, or nests deeper than the archive's limit.
    static QByteArray archivedData(const Value& root, QString* error = nullptr);

    // Receives the entries a dictionary is archived with, one at a time, in order.
    using EntryWriter = std::function<void(const QString& key, const Value& value)>;
    // Gives the entries `d` is archived with (its own, some left out, some replaced) through
    // `write`; it must not change the graph being archived. The strings it writes (keys and
    // values) must outlive the archiving, and a prepared archive's writing: entries of the
    // graph, or constants.
    using DictionaryForm = std::function<void(const Dictionary& d, const EntryWriter& write)>;

    // The archive of an array of `elements`, each written with the entries `form` gives: the
    // same bytes as the archive of an array of copies so edited, without making the copies.
    // Each element is a new object (as a copy would be), even one listed twice; the values
    // reached from the entries are archived as usual. Empty, with a message, on the same
    // failures as above.
    static QByteArray archivedData(const std::vector<const Dictionary*>& elements,
                                   const DictionaryForm& form, QString* error = nullptr);

    // An archive made and laid out but not yet written: its size is known before its bytes
    // exist, so that it can be written, once, straight into something larger (a cipher on its
    // way to a file) and is never held whole. It holds the archive's objects and where the
    // texts of the graph are (the graph must stay as it is until it is written), its own
    // copies wiped as they are let go of.
    class Prepared {
    public:
        ~Prepared();
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        std::uint64_t size() const;
        // The same bytes archivedData() gives, in pieces. False when the sink failed.
        bool writeTo(ByteSink& sink, QString* error = nullptr);

    private:
        friend class KeyedArchiver;
        explicit Prepared(std::unique_ptr<plist::BinaryPlistWriter> writer);
        std::unique_ptr<plist::BinaryPlistWriter> m_writer;
    };
    // The archive of the elements as archivedData() makes it, prepared; none on its failures.
    static std::unique_ptr<Prepared> prepare(const std::vector<const Dictionary*>& elements,
                                             const DictionaryForm& form, QString* error = nullptr);

    // A data value of a graph whose bytes come from elsewhere, late: the value holding
    // `standIn` (its very buffer, which copies share; not bytes that are merely equal) is
    // written as `size` bytes that `source` gives as the file is written.
    struct LateData {
        QByteArray standIn;
        std::uint64_t size = 0;
        plist::BinaryPlistWriter::DataSource source;
    };
    // The archive of `root`, with `late` in place of its stand-in, written to `sink` in pieces:
    // the bytes archivedData() would give with the late bytes in the stand-in's place. False,
    // with a message, on the failures above, when the stand-in is not in the graph exactly once
    // (nothing is written then), or when the sink or the source failed (the sink may then hold
    // part of an archive).
    static bool archiveTo(const Value& root, ByteSink& sink, const LateData& late, QString* error = nullptr);
};

class KeyedUnarchiver {
public:
    // The root object of a binary or XML keyed archive. Dictionaries and arrays come back as
    // new (mutable) containers; an object referred to twice comes back shared. No value, with a
    // message, for anything malformed: wrong magic, bad UIDs, wrong node types, cycles,
    // nesting deeper than the limit.
    static std::optional<Value> unarchive(const QByteArray& data, QString* error = nullptr);

    // The same for an archive whose root sits under another key of $top.
    static std::optional<Value> unarchive(const QByteArray& data, const QString& topKey,
                                          QString* error);

    // The same, each dictionary read with room for `spareEntries` more entries: a caller that
    // adds as many to each (a document adds a record's category link) then moves none.
    static std::optional<Value> unarchive(const QByteArray& data, std::size_t spareEntries,
                                          QString* error = nullptr);

    // Reading is linear in the input's size in time and memory whatever the archive shares:
    // each property-list object is decoded once (UIDs whose objects are the same bytes come
    // back as one object), and an archive that would cost more than a fixed multiple of its
    // size to decode is refused as damaged. `cost` (when given) receives what it cost.
    static std::optional<Value> unarchive(const QByteArray& data, const QString& topKey,
                                          QString* error, plist::ReadCost* cost);
};

// "{{x, y}, {w, h}}" as the platform's rectangle strings spell it, and back.
QString rectToString(const Rect& r);
std::optional<Rect> rectFromString(const QString& s);
