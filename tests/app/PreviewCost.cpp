// app-preview-cost: what the window itself spends on one 640 × 480 frame
// when it shows every frame (converting and showing the frame and the crops,
// the overlay), and optionally the wall time of a whole run through the window.
// A measurement to read, not a test: nothing here passes or fails.
//
//   app-preview-cost [frames] [capture.avi]
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include "app/TForm1.h"
#include "app/WindowPreview.h"
#include "video/Media.h"

namespace {

// Every byte of the pixel buffer, row padding included, takes the top byte of a linear
// congruential step seeded with 1, so each run times the same picture. An 8-bit picture gets its
// grey palette before it is filled.
tessavo::PackedDib Noise(int width, int height, int bitCount)
{
    tessavo::PackedDib dib = tessavo::AllocPackedDib(static_cast<uint32_t>(width), height, bitCount);
    if (bitCount == 8)
        tessavo::FillGreyPalette(dib);
    uint32_t seed = 1;
    for (size_t i = 0; i < dib.header().biSizeImage; ++i) {
        seed = seed * 1664525u + 1013904223u;
        dib.pixels()[i] = static_cast<uint8_t>(seed >> 24);
    }
    return dib;
}

// A fresh preview on the form times `frames` rounds of the window's per-frame work and returns the
// mean in milliseconds. Colour mode shows one 160 × 160 crop; any other mode shows three 8-bit
// planes.
double PerFrameMs(tessavo::TForm1& form, tessavo::ChannelMode mode, int frames)
{
    tessavo::WindowPreview preview(form);
    preview.SetOverlayPen();
    // The pictures are made before the timer starts, so making the noise is not counted.
    const tessavo::PackedDib frame = Noise(640, 480, 24);
    const tessavo::PackedDib crop = Noise(160, 160, 24);
    const tessavo::PackedDib plane = Noise(160, 160, 8);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        preview.ShowFrame(frame.view());
        preview.DrawCropOverlay(
            tessavo::CropRequest{320 + i % 7, 240, i % 5 == 0, 160, 160, true, true, 640, 480});
        if (mode == tessavo::ChannelMode::ColourMode) {
            preview.ShowColourCrop(crop.view());
        } else {
            preview.ShowPlaneCrop(tessavo::Plane::Red, plane);
            preview.ShowPlaneCrop(tessavo::Plane::Green, plane);
            preview.ShowPlaneCrop(tessavo::Plane::Blue, plane);
        }
        preview.ShowProgress(static_cast<uint32_t>(i), static_cast<uint32_t>(frames));
        preview.RefreshWrittenFrame(mode);
        preview.Present();  // every frame shown: the cost of a run slower than the display
    }
    // For example, 2.5e9 ns over 1000 frames gives 2.5 ms.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / frames;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Unless the caller chose a platform, the offscreen one lets the measurement run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1000;

    tessavo::TForm1 form(tessavo::MakeMediaBackend());
    form.show();
    // Nothing is measured until the window is exposed; if it never is, the exit code is 1.
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    std::printf("window work per 640x480 frame, colour crop 160x160: %.3f ms\n",
                PerFrameMs(form, tessavo::ChannelMode::ColourMode, frames));
    std::printf("window work per 640x480 frame, three planes 160x160: %.3f ms\n",
                PerFrameMs(form, tessavo::ChannelMode::PerChannelMode, frames));

    // The whole run is timed only when a capture path is given and the form has a media backend.
    if (argc > 2 && form.media()) {
        const std::string capture = argv[2];
        tessavo::DialogHooks hooks;
        // The hooks stand in for the dialogs: the capture becomes the input, "raw" becomes the
        // codec, and messages are printed.
        hooks.chooseVideoFile = [capture] { return std::optional<std::string>(capture); };
        hooks.chooseCodec = [](const std::string&, int32_t) { return std::optional<std::string>("raw"); };
        hooks.showMessage = [](const std::string& text) { std::printf("message: %s\n", text.c_str()); };
        form.setDialogHooks(hooks);
        // Edit1 and Edit2 get 160, and Edit4 gets the capture's path with "_crop" appended.
        form.Edit1->setText(QStringLiteral("160"));
        form.Edit2->setText(QStringLiteral("160"));
        form.Edit4->setText(QString::fromStdString(capture + "_crop"));
        // The spy exists before the click, so runEnded is caught whenever it comes.
        QSignalSpy ended(&form, &tessavo::TForm1::runEnded);
        QElapsedTimer timer;
        timer.start();
        form.BitBtn1->click();
        // The wait lasts at most 600000 ms, and its result is not checked; the time printed is
        // whatever elapsed.
        ended.wait(600000);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const auto& outcome = form.lastOutcome();
        // A missing outcome counts as zero frames, and zero frames prints 0.0 ms per frame rather
        // than dividing.
        const uint32_t processed = outcome ? outcome->framesProcessed : 0;
        std::printf("whole run through the window: %u frames in %.2f s (%.2f ms per frame)\n", processed, seconds,
                    processed ? seconds * 1000 / processed : 0.0);
    }
    return 0;
}
