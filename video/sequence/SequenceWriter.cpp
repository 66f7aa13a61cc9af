/*
 * Writes each frame as a numbered picture in a folder, making the folder and fixing size and
 * layout at the first frame. Each picture goes to a hidden ".part" file beside its final name and
 * is renamed into place only once written whole. The first failure is kept in failure_ and ends
 * writing, while a frame of another size or layout is refused without recording one.
 */
#include "video/sequence/SequenceWriter.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "video/fits/FitsPicture.h"
#include "video/sequence/PicturePorts.h"

namespace tessavo {

namespace {

const char* Extension(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Tiff: return ".tif";
    case PictureFormat::Fits: return ".fits";
    case PictureFormat::Png: return ".png";
    }
    return "";
}

}  // namespace

const char* PictureCodecName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Tiff: return "tiff";
    case PictureFormat::Fits: return "fits";
    case PictureFormat::Png: return "png";
    }
    return "";
}

std::optional<PictureFormat> PictureFormatNamed(const std::string& codec)
{
    for (const PictureFormat format : {PictureFormat::Tiff, PictureFormat::Fits, PictureFormat::Png})
        if (codec == PictureCodecName(format))
            return format;
    return std::nullopt;
}

SequenceWriter::SequenceWriter(std::string folder, PictureFormat format)
    : folder_(std::move(folder)), format_(format)
{}

std::string SequenceWriter::pictureName(uint32_t index) const
{
    char number[16];
    // Names count from 1: index 0 gives "_00001", index 99999 gives "_100000".
    std::snprintf(number, sizeof number, "_%05u", index + 1);
    std::filesystem::path folder(folder_);
    // A folder given with a trailing separator, such as "shots/", has an empty filename; its
    // parent "shots" names the folder and its pictures.
    if (!folder.has_filename())
        folder = folder.parent_path();
    return (folder / (folder.filename().string() + number + Extension(format_))).string();
}

bool SequenceWriter::fail(WriterStep step, const std::string& call, std::string reason, int error)
{
    // Only the first failure is kept; later calls still return false but leave it unchanged.
    if (!failure_)
        failure_ = error ? FailureAt(step, folder_, framesWritten_, call, error)
                         : FailureAt(step, folder_, framesWritten_, call, std::move(reason));
    return false;
}

bool SequenceWriter::setUp(const PackedDib& frame)
{
    std::error_code error;
    std::filesystem::create_directory(folder_, error);
    if (error)
        return fail(WriterStep::Create, "creating the folder", {}, error.value());
    width_ = frame.width();
    height_ = frame.height();
    layout_ = frame.layout();
    open_ = true;
    return true;
}

bool SequenceWriter::AddFrame(const PackedDib& frame, std::optional<int64_t> time)
{
    if (!IsOK() || frame.empty())
        return false;
    // A mismatch returns false without calling fail, so failure_ stays empty and later frames of
    // the first size are still written.
    if (open_ && (frame.width() != width_ || frame.height() != height_ || !(frame.layout() == layout_)))
        return false;
    if (!open_ && !setUp(frame))
        return false;
    const std::filesystem::path name(pictureName(framesWritten_));
    // The part file sits in the same folder as the picture, so the rename below stays on one file
    // system.
    const std::string part = (name.parent_path() / ("." + name.filename().string() + ".part")).string();
    // The remove's result is ignored: usually there is no such file.
    std::remove(part.c_str());  // left by a run that was killed
    std::string reason;
    switch (format_) {
    case PictureFormat::Tiff: reason = WriteTiffPicture(part, frame); break;
    case PictureFormat::Fits: reason = WriteFitsPicture(part, frame, time); break;
    case PictureFormat::Png: reason = WritePngPicture(part, frame); break;
    }
    if (!reason.empty()) {
        std::remove(part.c_str());
        return fail(WriterStep::Frame, std::string("writing ") + PictureCodecName(format_), reason);
    }
    // rename replaces a picture already there under that name.
    if (std::rename(part.c_str(), name.c_str()) != 0) {
        const int code = errno;
        std::remove(part.c_str());
        return fail(WriterStep::Frame, "rename", {}, code);
    }
    // Counted only after the rename, so pictureName of the next frame takes the next number and a
    // failed frame's number is used again.
    ++framesWritten_;
    return true;
}

}  // namespace tessavo
