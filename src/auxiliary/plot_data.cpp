#include "auxiliary/plot_data.h"

#include "auxiliary/byte_stream.h"

#include <QIODevice>
#include <algorithm>

namespace vb::auxiliary
{

TMovingWindowPlotDataHolder::TMovingWindowPlotDataHolder() = default;

void TMovingWindowPlotDataHolder::SetRuns(int runs)
{
    if (runs < 0)
        runs = 0;
    PlannedRuns = runs;
    Windows.assign(runs, {});
    OverlapValues.assign(runs, {});
    OverlapSD.assign(runs, 0.0f);
    OverlapMean.assign(runs, 0.0f);
    OverlapMax.assign(runs, -1.0f);
    OverlapMin.assign(runs, 2.0f);
}

void TMovingWindowPlotDataHolder::AddAWindow(int32_t start, int run)
{
    if (run < 0)
        return;
    if (static_cast<size_t>(run) >= Windows.size())
        Windows.resize(run + 1);
    if (static_cast<size_t>(run) >= OverlapValues.size())
        OverlapValues.resize(run + 1);
    TMovingWindowRec rec;
    rec.Window_started = start;
    Windows[run].push_back(std::move(rec));
    OverlapValues[run].push_back(0.0f);
}

void TMovingWindowPlotDataHolder::Clear()
{
    *this = TMovingWindowPlotDataHolder();
}

namespace
{

void writeFloatArray(ByteWriter &w, const std::vector<float> &values)
{
    w.int32(static_cast<int32_t>(values.size()));
    for (float v : values)
        w.single(v);
}

// A count followed by that many singles; a negative count or one that the bytes left cannot
// hold is a failure, so a damaged count never turns into a huge allocation.
bool readFloatArray(ByteReader &r, std::vector<float> &values)
{
    int32_t count = 0;
    if (!r.int32(count) || count < 0)
        return false;
    if (static_cast<uint64_t>(count) * 4 > r.left()) {
        // Keep what is there, as a short stream would leave it, then report the failure.
        values.clear();
        float v = 0;
        while (r.single(v))
            values.push_back(v);
        return false;
    }
    values.resize(count);
    for (int32_t i = 0; i < count; ++i)
        r.single(values[i]);
    return true;
}

} // namespace

QByteArray SavePlotDataToBytes(const TMovingWindowPlotDataHolder &h)
{
    ByteWriter w;
    w.int32(h.PlannedRuns);
    w.int32(h.window_size);
    w.int32(h.Total_Tokens);
    w.single(h.mean_section_near_overlaps);
    w.single(h.mean_section_far_overlaps);
    w.single(h.sd_section_near_overlaps);
    w.single(h.sd_section_far_overlaps);
    writeFloatArray(w, h.OverlapSD);
    writeFloatArray(w, h.OverlapMean);
    writeFloatArray(w, h.OverlapMax);
    writeFloatArray(w, h.OverlapMin);
    static const std::vector<float> none;
    for (int32_t run = 0; run < h.PlannedRuns; ++run)
        writeFloatArray(
            w, static_cast<size_t>(run) < h.OverlapValues.size() ? h.OverlapValues[run] : none);
    w.int32(static_cast<int32_t>(h.Sections_Info.size()));
    for (const SectionInfo &s : h.Sections_Info) {
        w.string(s.name);
        w.int32(s.wordnum);
    }
    return w.bytes();
}

bool SavePlotDataToStream(const TMovingWindowPlotDataHolder &holder, QIODevice &out)
{
    const QByteArray bytes = SavePlotDataToBytes(holder);
    return out.write(bytes) == bytes.size();
}

bool ReadPlotDataFromBytes(TMovingWindowPlotDataHolder &h, const QByteArray &bytes)
{
    ByteReader r(bytes);
    h.Sections_Info.clear();
    if (!r.int32(h.PlannedRuns) || !r.int32(h.window_size) || !r.int32(h.Total_Tokens))
        return false;
    if (!r.single(h.mean_section_near_overlaps) || !r.single(h.mean_section_far_overlaps)
        || !r.single(h.sd_section_near_overlaps) || !r.single(h.sd_section_far_overlaps))
        return false;
    if (!readFloatArray(r, h.OverlapSD) || !readFloatArray(r, h.OverlapMean)
        || !readFloatArray(r, h.OverlapMax) || !readFloatArray(r, h.OverlapMin))
        return false;
    if (h.PlannedRuns < 0)
        return false;
    // Every run takes at least its 4-byte count, so more runs than that cannot be in the stream.
    const uint64_t possibleRuns = r.left() / 4;
    const size_t runs = static_cast<size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(h.PlannedRuns), possibleRuns));
    h.OverlapValues.assign(runs, {});
    h.Windows.clear();
    for (size_t run = 0; run < runs; ++run)
        if (!readFloatArray(r, h.OverlapValues[run]))
            return false;
    if (runs < static_cast<size_t>(h.PlannedRuns))
        return false;
    int32_t sections = 0;
    if (!r.int32(sections))
        return false;
    // Entries are read one by one, each kept only when its integer could be read. A name that
    // runs past the end uses up the stream, and the loop ends with the bytes, since every
    // later read could only fail.
    for (int32_t i = 0; i < sections && r.left() > 0; ++i) {
        QString name;
        if (!r.string(name))
            break;
        int32_t wordnum = 0;
        if (r.int32(wordnum))
            h.Sections_Info.push_back({ name, wordnum });
    }
    return true;
}

bool ReadPlotDataFromStream(TMovingWindowPlotDataHolder &holder, QIODevice &in)
{
    return ReadPlotDataFromBytes(holder, in.readAll());
}

} // namespace vb::auxiliary
