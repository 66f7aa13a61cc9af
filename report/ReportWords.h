#pragma once
/// @file Every word the run report shows, in the front end's language. The
/// renderer composes nothing of its own: it sets these beside numbers, file
/// names and units.

#include <string>

namespace tessavo::report {

struct ReportWords {
    std::string title;  ///< above everything, before the input's name

    // The header: a caption a line, its values after it.
    std::string input;
    std::string frameSize;  ///< followed by "W × H px"
    std::string pixels;     ///< followed by the layout word and the depth
    std::string colour;     ///< layouts
    std::string mono;
    std::string mosaic;
    std::string bits;    ///< after a number: "16 bits"
    std::string frames;  ///< followed by the frame count
    std::string kept;    ///< the counts of each fate, each after its number
    std::string droppedOnFall;
    std::string droppedOutOfBounds;
    std::string leftOutByQuality;
    std::string damaged;
    std::string runTime;
    std::string seconds;       ///< unit: "s"
    std::string settings;      ///< the settings that differ from the defaults
    std::string defaults;      ///< instead of them when none does
    std::string written;       ///< the output files
    std::string framesInFile;  ///< after a number: "(1200 frames)"

    // The plots.
    std::string frameAxis;   ///< x axis: frame index
    std::string timeAxis;    ///< the x axis at the top, when the frames are dated; the unit follows
    std::string pixelsUnit;  ///< "px"
    std::string trackTitle;  ///< the centre's x and y relative to their median
    std::string offsetAxis;
    std::string x;
    std::string y;
    std::string wholeFrameSearch;
    std::string sumTitle;
    std::string sumAxis;
    std::string dropThreshold;  ///< the line below which a frame is marked
    std::string marked;         ///< marked for a fall but kept
    std::string qualityTitle;
    std::string qualityAxis;
    std::string cutOff;  ///< the lowest quality the choice of the best kept
    std::string histogramTitle;
    std::string countAxis;

    // The crop strip.
    std::string cropsTitle;
    std::string best;
    std::string median;
    std::string worst;
    std::string first;
    std::string middle;
    std::string last;
    std::string frame;    ///< before a crop's frame index
    std::string noCrops;  ///< in place of the strip when the run kept none

    std::string decimalPoint = ".";  ///< between a number's whole and its fraction
};

}  // namespace tessavo::report
