// Opening a document as a whole process, for the side-by-side bench (bench/side_by_side.py),
// which times this program from exec to exit and reads its peak memory.
//
//   keymora_bench_open FILE                   reads FILE and unlocks it ("bench-password"), as
//                                             the application does until the content is ready,
//                                             says so on its standard output ("N records",
//                                             flushed at once), then ends as any program does
//                                             (releasing the content); exit status 0 on success
//   keymora_bench_open --write DIR [--non-ascii] COUNT...
//                                             writes DIR/records-COUNT.kymo and, with the same
//                                             entries, DIR/records-COUNT.xml in KeePass 2 XML
//                                             (the peer's import format); --non-ascii: names
//                                             and notes of the non-ASCII kind (bench_support.h)
//
// With no argument it prints this usage: `make bench` runs it through the side-by-side script.
// Nothing is timed in here, so the process's own start and end count as they do for the peer;
// the script notes when the line comes, to tell the unlock from the release at the end.

#include "document_generator.h"

#include "document/format/qxcryptodoc.h"
#include "platform/files/owner_only_file.h"
#include "platform/services/memory_tuning.h"

#include <QFile>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The password the generated documents are saved with (as keymora_bench_document does).
const QString kPassword = QStringLiteral("bench-password");

QString filePath(const QString& dir, std::size_t count, const char* extension)
{
    return QStringLiteral("%1/records-%2.%3").arg(dir).arg(count).arg(QLatin1String(extension));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    return writeOwnerOnly(path, bytes);
}

// A KeePass UUID: 16 bytes in Base64, distinct for every (kind, index).
QString uuid(quint32 kind, quint32 index)
{
    QByteArray bytes(16, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((kind >> (8 * i)) & 0xff);
        bytes[12 + i] = static_cast<char>((index >> (8 * i)) & 0xff);
    }
    bytes[6] = 0x40; // version 4, so that the peer sees an ordinary UUID
    return QString::fromLatin1(bytes.toBase64());
}

void writeString(QXmlStreamWriter& xml, const char* key, const QString& value, bool protect = false)
{
    xml.writeStartElement(QStringLiteral("String"));
    xml.writeTextElement(QStringLiteral("Key"), QLatin1String(key));
    xml.writeStartElement(QStringLiteral("Value"));
    if (protect)
        xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
    xml.writeCharacters(value);
    xml.writeEndElement();
    xml.writeEndElement();
}

// The document's entries as the peer imports them: one group per category holding its
// records, each with title, URL, user name, password and notes.
QByteArray keePassXml(const DocumentContent& content, std::size_t count)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("keymora_bench_open"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), QStringLiteral("records-%1").arg(count));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), uuid(1, 0));
    xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Root"));
    quint32 entry = 0;
    quint32 group = 0;
    for (const Value& item : *content.categories()) {
        const DictionaryPtr category = item.toDictionary();
        xml.writeStartElement(QStringLiteral("Group"));
        xml.writeTextElement(QStringLiteral("UUID"), uuid(2, ++group));
        xml.writeTextElement(QStringLiteral("Name"), category->value("cat_category").toString());
        for (const Value& r : *category->value("records").toArray()) {
            const DictionaryPtr record = r.toDictionary();
            xml.writeStartElement(QStringLiteral("Entry"));
            xml.writeTextElement(QStringLiteral("UUID"), uuid(3, ++entry));
            writeString(xml, "Title", record->value("name").toString());
            writeString(xml, "URL", record->value("url").toString());
            writeString(xml, "UserName", record->value("userID").toString());
            writeString(xml, "Password", record->value("password").toString(), true);
            writeString(xml, "Notes", record->value("note").toString());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // the root group
    xml.writeEndElement(); // Root
    xml.writeEndElement(); // KeePassFile
    xml.writeEndDocument();
    return bytes;
}

int write(const QString& dir, const std::vector<std::size_t>& counts, bench::TextKind kind)
{
    for (std::size_t count : counts) {
        QXCryptoDoc doc;
        bench::fillDocument(doc, count, kPassword, kind);
        const std::optional<QByteArray> file = doc.dataOfType();
        const QString kymo = filePath(dir, count, "kymo");
        const QString xml = filePath(dir, count, "xml");
        if (!file || !writeFile(kymo, *file) || !writeFile(xml, keePassXml(*doc.content(), count))) {
            std::fprintf(stderr, "could not write %s and %s\n", qPrintable(kymo), qPrintable(xml));
            return 1;
        }
    }
    return 0;
}

int open(const QString& path)
{
    QXCryptoDoc doc;
    if (!bench::readAndUnlock(doc, path, kPassword))
        return 1;
    std::printf("%lld records\n", static_cast<long long>(doc.content()->records()->size()));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    if (argc >= 4 && std::strcmp(argv[1], "--write") == 0) {
        std::vector<std::size_t> counts;
        bench::TextKind kind = bench::TextKind::Ascii;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--non-ascii") == 0)
                kind = bench::TextKind::NonAscii;
            else
                counts.push_back(std::strtoull(argv[i], nullptr, 10));
        }
        return write(QString::fromLocal8Bit(argv[2]), counts, kind);
    }
    if (argc == 2 && argv[1][0] != '-')
        return open(QString::fromLocal8Bit(argv[1]));
    std::printf("usage: keymora_bench_open FILE | --write DIR [--non-ascii] COUNT...\n"
                "(make bench runs it through bench/side_by_side.py)\n");
    return argc == 1 ? 0 : 2;
}
