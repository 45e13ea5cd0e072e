#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// What the test build of the plug-in reported of the frames of one command,
// or of the textures a command released (test_render_report.cpp writes it).
struct ReportLine {
    std::map<std::string, std::vector<double>> fields;

    // The field's numbers; fails the test when it is missing.
    const std::vector<double>& operator[](const std::string& name) const;
    double Number(const std::string& name) const { return (*this)[name].at(0); }
};

struct SampleReport {
    ReportLine sample;
    std::vector<ReportLine> lights;
};

struct FrameReport {
    std::vector<ReportLine> frames;
    std::vector<SampleReport> samples;
    std::vector<unsigned> loads;  // the layer parameter of every map upload
    // The renderer's texture count after each step that loads or releases maps.
    std::vector<double> texturesHeld;

    static FrameReport Parse(const std::string& log);
    std::size_t LoadsOf(unsigned layerParam) const;
};
