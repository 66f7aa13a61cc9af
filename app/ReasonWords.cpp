/*
 * Turns system errno values and FFmpeg AVERROR codes into reason text in the window's language.
 * Two tables pair codes with Russian source strings, and Find looks a code up in them. A listed
 * code is translated through Words::tr. An unlisted one gets the library's own message when the
 * window is English, else a numbered Russian line. ReasonWords chooses by the sign of
 * ErrorFacts::error, and with no code it matches the reason text against the libraries' messages
 * for the listed codes.
 */
#include "app/ReasonWords.h"

#include <cerrno>
#include <system_error>

extern "C" {
#include <libavutil/error.h>
}

#include "app/Words.h"

namespace tessavo {
namespace {

// Any code other than exactly "en" takes the Russian wording.
bool InEnglish() { return WindowLanguageCode() == QStringLiteral("en"); }

// Pairs a code with its untranslated source text. Words::tr looks that text up exactly as it
// stands, so editing a string here separates it from its translation.
struct CodeWords {
    int code;
    const char* words;  ///< Russian source text of Words::tr
};

// The errors a reading or writing of files meets; the rest are named by
// their number.
constexpr CodeWords kSystemErrors[] = {
    {ENOENT, QT_TRANSLATE_NOOP("Words", "нет такого файла или папки")},
    {EACCES, QT_TRANSLATE_NOOP("Words", "доступ запрещён")},
    {EPERM, QT_TRANSLATE_NOOP("Words", "операция не разрешена")},
    {ENOSPC, QT_TRANSLATE_NOOP("Words", "на диске нет места")},
    {EIO, QT_TRANSLATE_NOOP("Words", "ошибка ввода-вывода")},
    {EISDIR, QT_TRANSLATE_NOOP("Words", "это папка")},
    {ENOTDIR, QT_TRANSLATE_NOOP("Words", "не папка")},
    {EROFS, QT_TRANSLATE_NOOP("Words", "файловая система только для чтения")},
    {EMFILE, QT_TRANSLATE_NOOP("Words", "открыто слишком много файлов")},
    {ENFILE, QT_TRANSLATE_NOOP("Words", "в системе открыто слишком много файлов")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("Words", "слишком длинное имя файла")},
    {EEXIST, QT_TRANSLATE_NOOP("Words", "файл уже существует")},
    {EFBIG, QT_TRANSLATE_NOOP("Words", "файл слишком велик для этой файловой системы")},
    {EDQUOT, QT_TRANSLATE_NOOP("Words", "превышена квота диска")},
    {EBUSY, QT_TRANSLATE_NOOP("Words", "устройство или ресурс заняты")},
    {EINVAL, QT_TRANSLATE_NOOP("Words", "недопустимый аргумент")},
    {ENOMEM, QT_TRANSLATE_NOOP("Words", "не хватает памяти")},
    {EAGAIN, QT_TRANSLATE_NOOP("Words", "ресурс временно недоступен")},
    {EINTR, QT_TRANSLATE_NOOP("Words", "прервано сигналом")},
    {ENODEV, QT_TRANSLATE_NOOP("Words", "нет такого устройства")},
    {ENXIO, QT_TRANSLATE_NOOP("Words", "нет такого устройства или адреса")},
    {ELOOP, QT_TRANSLATE_NOOP("Words", "слишком много уровней символических ссылок")},
    {ESTALE, QT_TRANSLATE_NOOP("Words", "устаревший дескриптор файла")},
    {ETXTBSY, QT_TRANSLATE_NOOP("Words", "файл занят")},
    {EOVERFLOW, QT_TRANSLATE_NOOP("Words", "значение слишком велико для типа данных")},
    {ENOSYS, QT_TRANSLATE_NOOP("Words", "функция не реализована")},
    {EOPNOTSUPP, QT_TRANSLATE_NOOP("Words", "операция не поддерживается")},
    {ENOTEMPTY, QT_TRANSLATE_NOOP("Words", "папка не пуста")},
    {EXDEV, QT_TRANSLATE_NOOP("Words", "ссылка между разными файловыми системами")},
    {EBADF, QT_TRANSLATE_NOOP("Words", "неверный дескриптор файла")},
    {EPIPE, QT_TRANSLATE_NOOP("Words", "канал закрыт")},
};

// FFmpeg's codes of its own that a reading, decoding or encoding meets.
constexpr CodeWords kFfmpegErrors[] = {
    {AVERROR_INVALIDDATA, QT_TRANSLATE_NOOP("Words", "недопустимые данные во входном файле")},
    {AVERROR_EOF, QT_TRANSLATE_NOOP("Words", "конец файла")},
    {AVERROR_DECODER_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "декодер не найден")},
    {AVERROR_DEMUXER_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "формат файла не распознан")},
    {AVERROR_ENCODER_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "кодировщик не найден")},
    {AVERROR_MUXER_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "формат записи не найден")},
    {AVERROR_STREAM_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "поток не найден")},
    {AVERROR_PROTOCOL_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "протокол не найден")},
    {AVERROR_OPTION_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "параметр не найден")},
    {AVERROR_BSF_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "фильтр потока не найден")},
    {AVERROR_FILTER_NOT_FOUND, QT_TRANSLATE_NOOP("Words", "фильтр не найден")},
    {AVERROR_PATCHWELCOME, QT_TRANSLATE_NOOP("Words", "в FFmpeg это ещё не реализовано")},
    {AVERROR_BUG, QT_TRANSLATE_NOOP("Words", "внутренняя ошибка FFmpeg")},
    {AVERROR_BUG2, QT_TRANSLATE_NOOP("Words", "внутренняя ошибка FFmpeg")},
    {AVERROR_BUFFER_TOO_SMALL, QT_TRANSLATE_NOOP("Words", "буфер слишком мал")},
    {AVERROR_EXTERNAL, QT_TRANSLATE_NOOP("Words", "ошибка во внешней библиотеке")},
    {AVERROR_UNKNOWN, QT_TRANSLATE_NOOP("Words", "неизвестная ошибка")},
    {AVERROR_EXIT, QT_TRANSLATE_NOOP("Words", "выход по запросу")},
};

// Linear scan of the half-open range. The first entry with the code wins, and nullptr means no
// entry has it.
const char* Find(const CodeWords* begin, const CodeWords* end, int code)
{
    for (const CodeWords* entry = begin; entry != end; ++entry)
        if (entry->code == code)
            return entry->words;
    return nullptr;
}

}  // namespace

QString SystemErrorWords(int error)
{
    // QT_TRANSLATE_NOOP only marked the literal for extraction; the translation happens here in
    // Words::tr.
    if (const char* words = Find(std::begin(kSystemErrors), std::end(kSystemErrors), error))
        return Words::tr(words);
    // For an unlisted code, the English window gets the C library's message for it. The Russian
    // window gets a numbered line: 9999 becomes "системная ошибка 9999".
    if (InEnglish())
        return QString::fromStdString(std::generic_category().message(error));
    return Words::tr("системная ошибка %1").arg(error);
}

QString LibraryErrorWords(int code)
{
    // AVERROR of an errno is its negation, so −2 becomes SystemErrorWords(2). Zero, positive codes
    // and codes at or below −4096 fall through to FFmpeg's table.
    if (code < 0 && code > -4096)  // AVERROR(errno): FFmpeg passing on the system's error
        return SystemErrorWords(-code);
    if (const char* words = Find(std::begin(kFfmpegErrors), std::end(kFfmpegErrors), code))
        return Words::tr(words);
    if (InEnglish()) {
        // Zero-filled so the text is terminated whatever av_strerror writes into it.
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return QString::fromUtf8(text);
    }
    return Words::tr("ошибка FFmpeg %1").arg(code);
}

// Matching is by exact equality of the whole string, so a message with added context or different
// case comes back unchanged. The system table is tried first, so if both libraries produced the
// same text the system entry would win.
QString LibraryReasonWords(const std::string& reason)
{
    // The readers that pass a library's words without the code name it
    // exactly by those words: what strerror and av_strerror give for it.
    for (const CodeWords& entry : kSystemErrors)
        if (reason == std::generic_category().message(entry.code))
            return Words::tr(entry.words);
    for (const CodeWords& entry : kFfmpegErrors) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        // Only a code that av_strerror can describe is compared, so a code without a description
        // never matches.
        if (av_strerror(entry.code, text, sizeof text) == 0 && reason == text)
            return Words::tr(entry.words);
    }
    return QString::fromStdString(reason);
}

QString ReasonWords(const ErrorFacts& facts)
{
    // The sign chooses the path: positive is an errno, negative an AVERROR, and zero means only
    // the reason text is known.
    if (facts.error > 0)
        return SystemErrorWords(facts.error);
    if (facts.error < 0)
        return LibraryErrorWords(facts.error);
    return LibraryReasonWords(facts.reason);
}

}  // namespace tessavo
