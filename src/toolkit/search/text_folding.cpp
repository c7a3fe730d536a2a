#include "toolkit/search/text_folding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace {

constexpr char16_t kCombiningDotAbove = 0x0307;
constexpr char16_t kCapitalIWithDot = 0x0130;

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString asciiLower(const QString& text)
{
    QString out = text;
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < out.size(); ++i)
        if (p[i] >= u'A' && p[i] <= u'Z')
            p[i] = char16_t(p[i] + 32);
    return out;
}

// One ICU call that writes into a buffer: sized by a first try, retried once when the
// result is longer (full folding and decomposition can grow the text).
template <typename Call>
QString withBuffer(const QString& input, Call call)
{
    QString out;
    qsizetype capacity = input.size() * 2 + 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(capacity);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = call(reinterpret_cast<UChar*>(out.data()), int32_t(capacity), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            capacity = length + 1;
            continue;
        }
        if (U_FAILURE(status))
            return input;
        out.resize(length);
        return out;
    }
    return input;
}

QString normalize(const QString& text, const UNormalizer2* normalizer)
{
    if (!normalizer)
        return text;
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    return withBuffer(text, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
        return unorm2_normalize(normalizer, src, int32_t(text.size()), dest, capacity, status);
    });
}

QString foldCase(const QString& text)
{
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    return withBuffer(text, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strFoldCase(dest, capacity, src, int32_t(text.size()), U_FOLD_CASE_DEFAULT,
                             status);
    });
}

// Drops a combining dot above that sits on an "i" (its own dot): after decomposition a
// capital I with dot is "I" plus that mark, and an i keeps its dot anyway. Marks of other
// classes between the i and the dot (a dot below) do not block it; another mark above does.
QString dropDotAboveOnI(const QString& text)
{
    if (!text.contains(QChar(kCombiningDotAbove)))
        return text;
    QString out;
    out.reserve(text.size());
    bool onI = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == kCombiningDotAbove && onI)
            continue;
        const uint8_t combiningClass = u_getCombiningClass(u);
        if (combiningClass == 0)
            onI = (u == u'i');
        else if (combiningClass == 230)
            onI = false;
        out.append(c);
    }
    return out;
}

} // namespace

QString TextFolding::foldForSearch(const QString& text)
{
    if (isAscii(text))
        return asciiLower(text);

    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        nfd = nullptr;
    status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        nfc = nullptr;

    // Decomposition splits a capital I with dot into "I" and the dot; without a normalizer
    // it would stay whole, so it is mapped here to keep the result the same.
    QString decomposed = normalize(text, nfd);
    if (!nfd)
        decomposed.replace(QChar(kCapitalIWithDot), QStringLiteral("I\u0307"));
    return normalize(dropDotAboveOnI(foldCase(decomposed)), nfc);
}
