/*
 * Checks how hash_check reads a hash that was typed in or stored in a checksum file, using tables
 * of inputs and expected results. Each _data function fills the rows, and Qt Test runs the
 * like-named test once per row. The tests climb from parsing one text, through comparing it with
 * known digests, to finding a file's entry in checksum content and then the right checksum file in
 * a folder. An empty expected hash or source means that nothing should be found. Both digest
 * constants belong to the same three bytes, so a row can offer either kind for the same file.
 */
#include "fixtures.h"
#include "tools/security/fingerprint/hash_check.h"

#include <QTest>

#include <fstream>

namespace fs = std::filesystem;
using hash_check::Kind;
using hash_check::Verdict;
using platform::Os;

namespace {

// The digests of "abc".
const QByteArray SHA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const QByteArray MD5 = "900150983cd24fb0d6963f7d28e17f72";

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a test with its table by name:
// parse() takes its rows from parse_data(). Renaming one without the other cuts that link.
class TestHashCheck : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void check_data();
    void check();
    void find_entry_data();
    void find_entry();
    void find_checksum_data();
    void find_checksum();
};

void TestHashCheck::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex"); // empty: no hash
    QTest::addColumn<int>("kind");
    const QString sha = QString::fromLatin1(SHA);
    const QString md5 = QString::fromLatin1(MD5);
    // The kinds travel through the table as plain integers, and parse() converts the parsed kind
    // the same way before comparing.
    const int s = int(Kind::Sha256);
    const int m = int(Kind::Md5);
    QTest::addRow("SHA-256") << sha << sha << s;
    QTest::addRow("MD5") << md5 << md5 << m;
    // The expected text is the lower-case digest, so parsing must normalise letter case as well as
    // accept it.
    QTest::addRow("upper case") << sha.toUpper() << sha << s;
    QTest::addRow("spaces, tabs, line ends")
        << QStringLiteral(" ba7816bf 8f01cfea\t414140de5dae2223b00361a396177a9cb410ff61f20015ad\n")
        << sha << s;
    // U+00A0 is outside ASCII, so a parser that strips only ASCII blanks would fail here. The 32
    // digits are split 16 and 16 around it.
    QTest::addRow("no-break spaces") << md5.left(16) + QChar(0xA0) + md5.mid(16) << md5 << m;
    QTest::addRow("sha256 label") << QStringLiteral("sha256:") + sha << sha << s;
    QTest::addRow("SHA256 label and space") << QStringLiteral("SHA256: ") + sha << sha << s;
    QTest::addRow("sha-256 label") << QStringLiteral("sha-256:") + sha << sha << s;
    QTest::addRow("md5 label") << QStringLiteral("MD5:") + md5 << md5 << m;
    // Length decides the kind: 32 digits are MD5, 64 are SHA-256, and 63, 65 or 40 are refused.
    // The kind of 0 in the refused rows is a filler that parse() does not compare.
    QTest::addRow("63 digits") << sha.left(63) << QString() << 0;
    QTest::addRow("65 digits") << sha + QStringLiteral("0") << QString() << 0;
    QTest::addRow("40 digits (SHA-1)") << sha.left(40) << QString() << 0;
    QTest::addRow("not hexadecimal") << QString(64, u'g') << QString() << 0;
    // A label counts only at the start. Dropping "md5:" wherever it stands would leave 32 good
    // digits here and wrongly accept the text.
    QTest::addRow("label in the middle")
        << md5.left(4) + QStringLiteral("md5:") + md5.mid(4) << QString() << 0;
    // U+FF11 is a digit to Unicode but not a hexadecimal digit in ASCII. The length of 32 is
    // right, so only the character test can refuse it.
    QTest::addRow("full-width digits") << QString(32, QChar(0xFF11)) << QString() << 0;
    QTest::addRow("a label alone") << QStringLiteral("sha256:") << QString() << 0;
}

void TestHashCheck::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QFETCH(int, kind);
    const auto parsed = hash_check::parse(text);
    // Whether a result exists is compared first. QCOMPARE leaves the function on failure, so the
    // fields are read only when presence agrees with the row.
    QCOMPARE(bool(parsed), !hex.isEmpty());
    if (parsed) {
        QCOMPARE(QString::fromStdString(parsed->hex), hex);
        QCOMPARE(int(parsed->kind), kind);
    }
}

void TestHashCheck::check_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("fingerprinted");
    QTest::addColumn<QString>("text");
    const QString sha = QString::fromLatin1(SHA);
    const QString md5 = QString::fromLatin1(MD5);
    QTest::addRow("SHA-256 matches")
        << sha.toUpper() << true << QStringLiteral("✔ Correspond (SHA-256)");
    QTest::addRow("MD5 matches") << md5 << true << QStringLiteral("✔ Correspond (MD5)");
    // Zeros and a run of "f" have valid lengths and digits, so they reach the comparison and get
    // the mismatch text, not the one for an unrecognised hash.
    QTest::addRow("SHA-256 differs")
        << QString(64, u'0') << true << QStringLiteral("✘ Ne correspond pas");
    QTest::addRow("MD5 differs") << QString(32, u'f') << true
                                 << QStringLiteral("✘ Ne correspond pas");
    // The MD5 of the file typed where its SHA-256 would be compared: it is MD5 by its length.
    QTest::addRow("the other digest's text") << md5 << true << QStringLiteral("✔ Correspond (MD5)");
    QTest::addRow("unrecognised")
        << QStringLiteral("abc") << true
        << QStringLiteral("Empreinte non reconnue (32 ou 64 chiffres hexadécimaux).");
    // The form of the text is judged even without a digest: "xyz" is reported at once, while a
    // well-formed hash in the last row stays silent until there is something to compare with.
    QTest::addRow("unrecognised before any fingerprint")
        << QStringLiteral("xyz") << false
        << QStringLiteral("Empreinte non reconnue (32 ou 64 chiffres hexadécimaux).");
    // Blanks alone count as no input, so the verdict is empty instead of an error.
    QTest::addRow("nothing typed") << QStringLiteral("  ") << true << QString();
    QTest::addRow("no fingerprint yet") << sha << false << QString();
}

void TestHashCheck::check()
{
    QFETCH(QString, typed);
    QFETCH(bool, fingerprinted);
    QFETCH(QString, text);
    const std::string sha = SHA.toStdString();
    const std::string md5 = MD5.toStdString();
    // A null pointer stands for a digest that is not known yet. SHA-256 goes before MD5; swapping
    // the two would make the matching rows fail.
    const auto outcome =
        hash_check::check(typed, fingerprinted ? &sha : nullptr, fingerprinted ? &md5 : nullptr);
    QCOMPARE(hash_check::verdict_text(outcome), text);
}

void TestHashCheck::find_entry_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("own_file");
    QTest::addColumn<int>("os");
    QTest::addColumn<QByteArray>("found"); // empty: none
    const int s = int(Kind::Sha256);
    const int m = int(Kind::Md5);
    const int other = int(Os::Other);
    const int windows = int(Os::Windows);
    // The wanted entry comes second, after a well-formed hash of zeros for another file. A search
    // that took the first hash without checking the name would return the zeros.
    const QByteArray lines = "0000000000000000000000000000000000000000000000000000000000000000  "
                             "autre.iso\n" +
                             SHA + "  image.iso\n";
    QTest::addRow("GNU text mode")
        << lines << QByteArray("image.iso") << s << false << other << SHA;
    QTest::addRow("GNU binary mode") << SHA + " *image.iso\n"
                                     << QByteArray("image.iso") << s << false << other << SHA;
    QTest::addRow("upper-case hash, CR LF")
        << SHA.toUpper() + "  image.iso\r\n"
        << QByteArray("image.iso") << s << false << other << SHA;
    QTest::addRow("one space") << MD5 + " image.iso" << QByteArray("image.iso") << m << false
                               << other << MD5;
    QTest::addRow("./ before the name")
        << SHA + "  ./image.iso" << QByteArray("image.iso") << s << false << other << SHA;
    QTest::addRow("name with spaces")
        << SHA + "  mon image.iso" << QByteArray("mon image.iso") << s << false << other << SHA;
    // In the content, a leading backslash marks the line as escaped. The name is then stored as a,
    // two backslashes, b, backslash, n, c, and must decode to a, one backslash, b, a line feed, c.
    QTest::addRow("escaped name") << "\\" + SHA + "  a\\\\b\\nc" << QByteArray("a\\b\nc") << s
                                  << false << other << SHA;
    QTest::addRow("escaped CR") << "\\" + SHA + "  fin\\r" << QByteArray("fin\r") << s << false
                                << other << SHA;
    // A lone 0xE9 byte is not valid UTF-8. Names therefore have to be compared as bytes, since a
    // round trip through decoded text would lose it.
    QTest::addRow("escaped name, not UTF-8")
        << "\\" + SHA + "  caf\xE9\\n"
        << QByteArray("caf\xE9\n") << s << false << other << SHA;
    // An unknown escape voids the entry. Merely dropping the backslash would turn the name into
    // "atb" and match.
    QTest::addRow("an escape GNU does not know")
        << "\\" + SHA + "  a\\tb" << QByteArray("atb") << s << false << other << QByteArray();
    QTest::addRow("BSD SHA256") << "SHA256 (image.iso) = " + SHA + "\n"
                                << QByteArray("image.iso") << s << false << other << SHA;
    // The name holds a closing parenthesis itself. Stopping at the first one would give "image
    // (1", so the end has to be taken from the one before the equals sign.
    QTest::addRow("BSD MD5") << "MD5 (image (1).iso) = " + MD5 << QByteArray("image (1).iso") << m
                             << false << other << MD5;
    QTest::addRow("BSD of the other kind") << "MD5 (image.iso) = " + MD5 << QByteArray("image.iso")
                                           << s << false << other << QByteArray();
    QTest::addRow("other files only")
        << lines << QByteArray("film.iso") << s << false << other << QByteArray();
    // Only a leading "./" is ignored. Other folders stay part of the name, otherwise the hash of a
    // different file with the same last part would be used.
    QTest::addRow("name in a sub-folder") << SHA + "  sous/image.iso" << QByteArray("image.iso")
                                          << s << false << other << QByteArray();
    QTest::addRow("hash of the wrong length")
        << MD5 + "  image.iso" << QByteArray("image.iso") << s << false << other << QByteArray();
    QTest::addRow("hash alone in the file's own")
        << SHA + "\n"
        << QByteArray("image.iso") << s << true << other << SHA;
    // A bare hash names no file. It is accepted when own_file is true, as in the row before, and
    // refused in a list, where it could belong to anything.
    QTest::addRow("hash alone in a list")
        << SHA + "\n"
        << QByteArray("image.iso") << s << false << other << QByteArray();
    QTest::addRow("comment lines") << "# SHA256 (image.iso)\n" + SHA + "  image.iso"
                                   << QByteArray("image.iso") << s << false << other << SHA;
    QTest::addRow("letter case on Windows")
        << SHA + "  IMAGE.ISO" << QByteArray("image.iso") << s << false << windows << SHA;
    QTest::addRow("letter case elsewhere")
        << SHA + "  IMAGE.ISO" << QByteArray("image.iso") << s << false << other << QByteArray();
    // The same name in UTF-8 in both letter cases: é is C3 A9 and É is C3 89. Folding only ASCII
    // letters would miss the match on Windows.
    const QByteArray ete = "\xC3\xA9t\xC3\xA9.iso", upper_ete = "\xC3\x89T\xC3\x89.ISO";
    QTest::addRow("accented letter case on Windows")
        << SHA + "  " + upper_ete << ete << s << false << windows << SHA;
    QTest::addRow("accented letter case elsewhere")
        << SHA + "  " + upper_ete << ete << s << false << other << QByteArray();
    QTest::addRow("./ and letter case on Windows")
        << SHA + " *./Image.ISO" << QByteArray("image.iso") << s << false << windows << SHA;
    // The backslash stands inside the line, not at its start, so it is no escape mark but a folder
    // separator, and the name still differs.
    QTest::addRow("name in a sub-folder on Windows")
        << SHA + "  sous\\image.iso" << QByteArray("image.iso") << s << false << windows
        << QByteArray();
    // These three bytes come before the first hash or tag. Unless they are skipped, the first line
    // is not recognised, and here it is the only one.
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::addRow("byte-order mark, GNU") << bom + SHA + "  image.iso\r\n"
                                          << QByteArray("image.iso") << s << false << other << SHA;
    QTest::addRow("byte-order mark, BSD") << bom + "MD5 (image.iso) = " + MD5 + "\r\n"
                                          << QByteArray("image.iso") << m << false << other << MD5;
    QTest::addRow("byte-order mark, hash alone")
        << bom + SHA + "\r\n"
        << QByteArray("image.iso") << s << true << other << SHA;
    // Sixty-four "a" digits form a valid hash, so the rows below present a real contradiction. Two
    // different hashes for one name yield none instead of the first; on Windows, names differing
    // only in letter case count as one name.
    const QByteArray other_sha(64, 'a');
    QTest::addRow("listed twice, different hashes")
        << SHA + "  image.iso\n" + other_sha + "  image.iso\n"
        << QByteArray("image.iso") << s << false << other << QByteArray();
    QTest::addRow("listed twice, different hashes, one in another letter case on Windows")
        << SHA + "  image.iso\n" + other_sha + "  IMAGE.ISO\n"
        << QByteArray("image.iso") << s << false << windows << QByteArray();
    // Repetition is harmless when the hashes agree, even across the two line formats and letter
    // cases, so they must be normalised before they are compared.
    QTest::addRow("listed twice, the same hash")
        << SHA + "  image.iso\nSHA256 (image.iso) = " + SHA.toUpper() + "\n"
        << QByteArray("image.iso") << s << false << other << SHA;
}

void TestHashCheck::find_entry()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, name);
    QFETCH(int, kind);
    QFETCH(bool, own_file);
    QFETCH(int, os);
    QFETCH(QByteArray, found);
    // A missing entry becomes an empty string, which is how the table writes "none".
    const auto entry = hash_check::find_entry(content, name, Kind(kind), own_file, Os(os));
    QCOMPARE(QByteArray::fromStdString(entry.value_or(std::string())), found);
}

void TestHashCheck::find_checksum_data()
{
    QTest::addColumn<QList<QByteArray>>("files"); // name, content, name, content…
    QTest::addColumn<QString>("source");          // empty: none found
    QTest::addColumn<QByteArray>("hex");
    using L = QList<QByteArray>;
    QTest::addRow("NAME.sha256") << L{"image.iso.sha256", SHA + "  image.iso"}
                                 << QStringLiteral("image.iso.sha256") << SHA;
    QTest::addRow("NAME.md5, hash alone")
        << L{"image.iso.md5", MD5 + "\n"} << QStringLiteral("image.iso.md5") << MD5;
    QTest::addRow("SHA256SUMS") << L{"SHA256SUMS", "SHA256 (image.iso) = " + SHA}
                                << QStringLiteral("SHA256SUMS") << SHA;
    QTest::addRow("MD5SUMS") << L{"MD5SUMS", MD5 + " *image.iso\n"} << QStringLiteral("MD5SUMS")
                             << MD5;
    // The list is written first and holds a SHA-256, yet the file's own .md5 wins: closeness to
    // the file counts before the kind of hash.
    QTest::addRow("the file's own first")
        << L{"SHA256SUMS", SHA + "  image.iso", "image.iso.md5", MD5}
        << QStringLiteral("image.iso.md5") << MD5;
    QTest::addRow("a list naming other files only, then one that names it")
        << L{"SHA256SUMS", SHA + "  autre.iso", "MD5SUMS", MD5 + "  image.iso"}
        << QStringLiteral("MD5SUMS") << MD5;
    QTest::addRow("other files only")
        << L{"SHA256SUMS", SHA + "  autre.iso"} << QString() << QByteArray();
    QTest::addRow("none") << L{} << QString() << QByteArray();
    // The entry first, then a comment line up to the size cap.
    const qsizetype cap = 4 * 1024 * 1024;
    // The start takes 77 bytes: 64 digits, two spaces, nine for the name, a line feed and "#". The
    // filler is the cap less 78, and the last line feed brings the total to exactly 4194304.
    QByteArray at_cap = SHA + "  image.iso\n#";
    at_cap += QByteArray(cap - at_cap.size() - 1, 'x') + "\n";
    QTest::addRow("4 MiB") << L{"SHA256SUMS", at_cap} << QStringLiteral("SHA256SUMS") << SHA;
    // The entry sits on the first line, so reading just the first 4 MiB would still find it.
    // Expecting nothing shows that an oversized file is refused whole.
    QTest::addRow("one byte over 4 MiB")
        << L{"SHA256SUMS", at_cap + "\n"} << QString() << QByteArray();
    // An oversized list is passed over without ending the search.
    QTest::addRow("over 4 MiB, then a smaller list")
        << L{"SHA256SUMS", at_cap + "\n", "MD5SUMS", MD5 + "  image.iso"}
        << QStringLiteral("MD5SUMS") << MD5;
    QTest::addRow("byte-order mark, as PowerShell writes")
        << L{"image.iso.sha256", "\xEF\xBB\xBF" + SHA.toUpper() + "  image.iso\r\n"}
        << QStringLiteral("image.iso.sha256") << SHA;
}

void TestHashCheck::find_checksum()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QString, source);
    QFETCH(QByteArray, hex);
    QTemporaryDir dir;
    const fs::path folder = test_support::folder_path(dir);
    test_support::write_file(folder / "image.iso", "abc");
    // Names and contents alternate, hence the step of two. The bound i + 1 keeps files[i + 1] in
    // range, and an empty list writes nothing.
    for (qsizetype i = 0; i + 1 < files.size(); i += 2)
        test_support::write_file(folder / files[i].toStdString(), files[i + 1]);
    // The system is fixed to Os::Other, so names are matched by the same rule wherever the test
    // runs.
    const auto found = hash_check::find_checksum(folder / "image.iso", Os::Other);
    QCOMPARE(found ? found->source : QString(), source);
    QCOMPARE(found ? QByteArray::fromStdString(found->expected.hex) : QByteArray(), hex);
}

QTEST_GUILESS_MAIN(TestHashCheck)
#include "test_hash_check.moc"
