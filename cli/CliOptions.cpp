#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "cli/CliFields.h"
#include "run/SettingsTable.h"

namespace tessavo::cli {
namespace {

void ListCodecs(const std::vector<CodecInfo>& codecs)
{
    std::cout << "Codecs for --codec (lossless ones keep every pixel):\n";
    for (const CodecInfo& codec : codecs)
        std::cout << "  " << codec.name << std::string(codec.name.size() < 12 ? 12 - codec.name.size() : 1, ' ')
                  << (codec.lossless ? "lossless  " : "lossy     ") << codec.description << '\n';
}

}  // namespace

std::string DefaultOutputStem(const std::string& input)
{
    // "frames/", "frames/." and "." name a folder by its own name; the stem
    // goes beside the folder, never into it, where the next run would list it.
    std::filesystem::path path = std::filesystem::absolute(input).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    if (!std::filesystem::is_directory(path))
        path.replace_extension();
    return path.string() + "_crop";
}

ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::vector<CodecInfo>& codecs)
{
    CliOptions options;
    CLI::App app{"Centres a bright object (a planet) in every frame of a video and writes the\n"
                 "cut-outs as a new AVI, ready for stacking.",
                 "tessavo-cli"};
    app.set_version_flag("--version", "tessavo-cli " TESSAVO_VERSION);
    app.add_option("INPUT", options.input,
                   "a video (AVI, SER, or any other FFmpeg reads: MP4, MOV, MKV …), a single image,\n"
                   "or a folder of PNG/JPEG images (.png, .jpg, .jpeg, .jpe, .jfif; other files left\n"
                   "out), read in the order a file manager shows them")
        ->required();
    std::string output;
    app.add_option("-o,--output", output,
                   "output stem; default: INPUT without its extension, plus \"_crop\"")
        ->type_name("STEM");
    for (const FieldDefault& field : InputFields()) {
        if (field.field == Field::OutputStem)
            continue;  // -o, above
        std::string& text = options.texts[field.field];
        text = std::string(field.defaultText);
        const OptionWords words = WordsOf(field.field);
        app.add_option("--" + std::string(words.option), text, std::string(words.help))
            ->capture_default_str()
            ->type_name(field.value == FieldValue::Integer ? "N" : "X");
    }
    for (const Switch option : Switches()) {
        if (option == Switch::ImageFolderInput)
            continue;  // the input itself tells a folder from a file
        options.checks[option] = false;
        const OptionWords words = WordsOf(option);
        app.add_flag("--" + std::string(words.option), options.checks[option], std::string(words.help));
    }
    app.add_option("--codec", options.codec,
                   "output codec; default raw (uncompressed); \"--codec help\" lists them")
        ->type_name("NAME");
    app.add_option("--frames-csv", options.framesCsv,
                   "per-frame log: frame,centerX,centerY,windowSum,marked,dropped,state")
        ->type_name("FILE");
    app.add_flag("-q,--quiet", options.quiet, "no progress, summary only");
    app.footer("Numbers may use a comma or a point as decimal separator.\n"
               "A frame that cannot be decoded is left out with a warning and the run goes on.\n"
               "Exit status: 0 when the output was created, 1 when it was not (error, failure or no\n"
               "frame written), 2 for bad usage.");

    // "--codec help" is a request, not a run: it needs no INPUT.
    for (int i = 1; i < argc; ++i)
        if ((i + 1 < argc && std::string(argv[i]) == "--codec" && std::string(argv[i + 1]) == "help") ||
            std::string(argv[i]) == "--codec=help") {
            ListCodecs(codecs);
            return {std::nullopt, 0};
        }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return {std::nullopt, code == 0 ? 0 : 2};
    }
    bool known = false;
    for (const CodecInfo& codec : codecs)
        known = known || codec.name == options.codec;
    if (!known) {
        std::cerr << "tessavo-cli: unknown codec \"" << options.codec << "\"; \"--codec help\" lists them\n";
        return {std::nullopt, 2};
    }
    options.texts[Field::OutputStem] = output.empty() ? DefaultOutputStem(options.input) : output;
    options.checks[Switch::ImageFolderInput] = std::filesystem::is_directory(options.input);
    return {std::move(options), 0};
}

}  // namespace tessavo::cli
