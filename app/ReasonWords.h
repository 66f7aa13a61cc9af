#pragma once
/// @file The system's and FFmpeg's reasons for a failure in the window's
/// language, from their codes: our own words for the usual ones, never the
/// library's English in the Russian window.

#include <QString>

#include "frame/RunError.h"

namespace tessavo {

/// The system's error `error` (an errno value > 0): our words for the usual
/// ones; any other is "системная ошибка N" in Russian, the C library's own
/// words (strerror) in English.
QString SystemErrorWords(int error);

/// FFmpeg's error `code` (an AVERROR value < 0): a system error (−errno) as
/// SystemErrorWords, our words for FFmpeg's usual codes of its own; any other
/// is "ошибка FFmpeg N" in Russian, FFmpeg's own words (av_strerror) in
/// English.
QString LibraryErrorWords(int code);

/// A reason given as words alone (a reader that does not pass the code, a
/// writer's library reason): our words where it is exactly the system's or
/// FFmpeg's words for one of the codes above, else `reason` as it is.
QString LibraryReasonWords(const std::string& reason);

/// The reason of `facts`: the words for its code (ErrorFacts::error) where it
/// has one, else LibraryReasonWords of its reason; empty when it has none.
QString ReasonWords(const ErrorFacts& facts);

}  // namespace tessavo
