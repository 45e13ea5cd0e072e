/*
 * Turns the text log of a command into records that tests can query. Parse goes line by line,
 * picks the list from the first word and leaves the remaining words to ParseFields; lines of other
 * kinds are skipped.
 */
#include "frame_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

const std::vector<double>& ReportLine::operator[](const std::string& name) const
{
    // The failure is recorded without stopping the test, so a reference must still be returned;
    // Number then throws from at(0) on this empty list.
    static const std::vector<double> none;
    auto found = fields.find(name);
    if (found == fields.end()) {
        ADD_FAILURE() << "no field " << name << " in the report";
        return none;
    }
    return found->second;
}

namespace {

// Words of "name=v v name=v ..." after the line's first word.
ReportLine ParseFields(std::istringstream& words)
{
    // For example, "a=1 2 b=3" gives a the numbers 1 and 2, and b the number 3. Words before the
    // first name are dropped, and a repeated name adds to its earlier list.
    ReportLine line;
    std::vector<double>* current = nullptr;
    std::string word;
    while (words >> word) {
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            current = &line.fields[word.substr(0, equals)];
            word = word.substr(equals + 1);
            if (word.empty())
                continue;
        }
        if (current)
            current->push_back(std::strtod(word.c_str(), nullptr));
    }
    return line;
}

}  // namespace

FrameReport FrameReport::Parse(const std::string& log)
{
    FrameReport report;
    std::istringstream lines(log);
    std::string text;
    while (std::getline(lines, text)) {
        std::istringstream words(text);
        std::string kind;
        words >> kind;
        if (kind == "frame") {
            report.frames.push_back(ParseFields(words));
        } else if (kind == "sample") {
            report.samples.push_back({ParseFields(words), {}});
        } else if (kind == "light" && !report.samples.empty()) {
            // A light belongs to the latest sample line, so the order of lines matters.
            report.samples.back().lights.push_back(ParseFields(words));
        } else if (kind == "load") {
            report.loads.push_back(static_cast<unsigned>(ParseFields(words).Number("layer")));
        } else if (kind == "textures") {
            report.texturesHeld.push_back(ParseFields(words).Number("held"));
        }
    }
    return report;
}

std::size_t FrameReport::LoadsOf(unsigned layerParam) const
{
    std::size_t count = 0;
    for (unsigned load : loads)
        count += load == layerParam;
    return count;
}
