/*
 * Builds a sample two-run moving-window holder and writes its serialised bytes to a file, for
 * tests that need a real plot file. Each run holds 200 smoothly varying values with its own
 * minimum and maximum, and the holder also carries fixed section statistics and four chapter
 * entries.
 */
#pragma once

// A moving-window analysis that looks like one of a novel: two runs over 200 windows, values
// rising and falling through every colour band, four chapters.

#include "auxiliary/plot_data.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>

namespace vb::test
{

inline auxiliary::TMovingWindowPlotDataHolder SampleNovelPlot()
{
    auxiliary::TMovingWindowPlotDataHolder h;
    const int runs = 2, windows = 200;
    h.SetRuns(runs);
    h.window_size = 15000;
    h.Total_Tokens = 200000;
    h.mean_section_near_overlaps = 0.25f;
    h.mean_section_far_overlaps = 0.125f;
    h.sd_section_near_overlaps = 0.05f;
    h.sd_section_far_overlaps = 0.04f;
    for (int r = 0; r < runs; ++r) {
        auto &values = h.OverlapValues[r];
        // For w = 0 and r = 0 the value is 0.18 + 0 + 0.02 = 0.20. The second run shifts the sine
        // by 7 windows, so the two lines differ.
        for (int w = 0; w < windows; ++w)
            values.push_back(static_cast<float>(
                0.18 + 0.14 * std::sin((w + 7 * r) / 9.0) + 0.02 * std::cos(w / 2.3)));
        // The minimum and maximum are taken after the whole run is filled, so they match its
        // values exactly.
        h.OverlapMin[r] = *std::min_element(values.begin(), values.end());
        h.OverlapMax[r] = *std::max_element(values.begin(), values.end());
    }
    h.Sections_Info = { { QStringLiteral("<Chapter 1: Fog>"), 0 },
        { QStringLiteral("<Chapter 2: In Fashion>"), 48000 },
        { QStringLiteral("<Chapter 3: A Progress>"), 101000 },
        { QStringLiteral("<Chapter 4: Telescopic Philanthropy>"), 152000 } };
    return h;
}

inline bool WriteSampleNovelPlot(const QString &fileName)
{
    QFile f(fileName);
    // Succeeds only when the file opens and a positive number of bytes is written.
    return f.open(QIODevice::WriteOnly)
        && f.write(auxiliary::SavePlotDataToBytes(SampleNovelPlot())) > 0;
}

} // namespace vb::test
