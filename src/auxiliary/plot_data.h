#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QIODevice;

namespace vb::auxiliary
{

// One window position of a moving-window run, as the computation side fills it. Only held in
// memory; the plot does not draw these.
struct TMovingWindowRec {
    std::vector<std::pair<uint32_t, uint32_t>> wordnums; // word number, frequency; sorted
    int32_t window_ended = 0;
    int32_t Window_started = 0;
    std::vector<int32_t> overlap_wordnumbers;
    int32_t sections = 0;
    int32_t last_few_words = 0;
    int32_t first_few_words = 0;
};

using Tarray_of_MovingWindowRec = std::vector<std::vector<TMovingWindowRec>>;

// A section (chapter) of the text: its name as marked and the word number it starts at.
struct SectionInfo {
    QString name;
    int32_t wordnum = 0;
};

// The data of one moving-window analysis: per run, the overlap of each window position with
// the rest of the text, per-run statistics, and the sections of the text.
class TMovingWindowPlotDataHolder
{
public:
    TMovingWindowPlotDataHolder();

    Tarray_of_MovingWindowRec Windows;
    float sd_section_near_overlaps = 0;
    float sd_section_far_overlaps = 0;
    float mean_section_near_overlaps = 0;
    float mean_section_far_overlaps = 0;
    int32_t Total_Tokens = 0;
    int32_t PlannedRuns = 0;
    int32_t window_size = 0;
    std::vector<SectionInfo> Sections_Info;
    std::vector<std::vector<float>> OverlapValues;
    std::vector<float> OverlapSD, OverlapMean, OverlapMax, OverlapMin;

    // Sizes the per-run arrays for `runs` runs; the statistics start at 0, 0, -1.0 and 2.0.
    void SetRuns(int runs);
    // Appends one window record to run `run` (starting at word `start`) and one overlap value.
    void AddAWindow(int32_t start, int run);
    void Clear();
};

// Writes the plot-data stream (all numbers little-endian, 4 bytes each).
bool SavePlotDataToStream(const TMovingWindowPlotDataHolder &holder, QIODevice &out);
QByteArray SavePlotDataToBytes(const TMovingWindowPlotDataHolder &holder);

// Reads the plot-data stream into `holder`. True when everything up to and including the
// section count was read; a short or damaged stream leaves the holder partly filled. Never
// allocates more than the bytes of the stream can justify.
// A stream longer than kMaxPlotDataBytes is refused (false, holder untouched).
bool ReadPlotDataFromStream(TMovingWindowPlotDataHolder &holder, QIODevice &in);
bool ReadPlotDataFromBytes(TMovingWindowPlotDataHolder &holder, const QByteArray &bytes);

// Largest plot-data file read (far beyond the plots of the largest corpora).
inline constexpr qint64 kMaxPlotDataBytes = qint64(256) * 1024 * 1024;
// The bytes of a plot-data file: a regular file of at most kMaxPlotDataBytes (anything else,
// a device or FIFO included, is refused before it is read). False when it cannot be read.
bool ReadPlotDataFile(const QString &fileName, QByteArray &bytes);

} // namespace vb::auxiliary
