#include "auxiliary/plot_data.h"

#include "runtime/byte_stream.h"
#include "runtime/file_contents.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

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

using runtime::ByteReader;
using runtime::ByteWriter;

// Singles are 4-byte IEEE floats, little-endian.
void writeSingle(ByteWriter &w, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    w.WriteUInt32(bits);
}

bool readSingle(ByteReader &r, float &v)
{
    uint32_t bits = 0;
    if (!r.ReadUInt32(bits))
        return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

void writeFloatArray(ByteWriter &w, const std::vector<float> &values)
{
    w.WriteInt32(static_cast<int32_t>(values.size()));
    for (float v : values)
        writeSingle(w, v);
}

// A count followed by that many singles; a negative count or one that the bytes left cannot
// hold is a failure, so a damaged count never turns into a huge allocation.
bool readFloatArray(ByteReader &r, std::vector<float> &values)
{
    int32_t count = 0;
    if (!r.ReadInt32(count) || count < 0)
        return false;
    if (static_cast<uint64_t>(count) * 4 > static_cast<uint64_t>(r.remaining())) {
        // Keep what is there, as a short stream would leave it, then report the failure.
        values.clear();
        float v = 0;
        while (readSingle(r, v))
            values.push_back(v);
        return false;
    }
    values.resize(count);
    for (int32_t i = 0; i < count; ++i)
        readSingle(r, values[i]);
    return true;
}

} // namespace

QByteArray SavePlotDataToBytes(const TMovingWindowPlotDataHolder &h)
{
    ByteWriter w;
    w.WriteInt32(h.PlannedRuns);
    w.WriteInt32(h.window_size);
    w.WriteInt32(h.Total_Tokens);
    writeSingle(w, h.mean_section_near_overlaps);
    writeSingle(w, h.mean_section_far_overlaps);
    writeSingle(w, h.sd_section_near_overlaps);
    writeSingle(w, h.sd_section_far_overlaps);
    writeFloatArray(w, h.OverlapSD);
    writeFloatArray(w, h.OverlapMean);
    writeFloatArray(w, h.OverlapMax);
    writeFloatArray(w, h.OverlapMin);
    static const std::vector<float> none;
    for (int32_t run = 0; run < h.PlannedRuns; ++run)
        writeFloatArray(
            w, static_cast<size_t>(run) < h.OverlapValues.size() ? h.OverlapValues[run] : none);
    w.WriteInt32(static_cast<int32_t>(h.Sections_Info.size()));
    for (const SectionInfo &s : h.Sections_Info) {
        runtime::WriteAString(w, s.name);
        w.WriteInt32(s.wordnum);
    }
    return w.take();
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
    if (!r.ReadInt32(h.PlannedRuns) || !r.ReadInt32(h.window_size) || !r.ReadInt32(h.Total_Tokens))
        return false;
    if (!readSingle(r, h.mean_section_near_overlaps) || !readSingle(r, h.mean_section_far_overlaps)
        || !readSingle(r, h.sd_section_near_overlaps) || !readSingle(r, h.sd_section_far_overlaps))
        return false;
    if (!readFloatArray(r, h.OverlapSD) || !readFloatArray(r, h.OverlapMean)
        || !readFloatArray(r, h.OverlapMax) || !readFloatArray(r, h.OverlapMin))
        return false;
    if (h.PlannedRuns < 0)
        return false;
    // Every run takes at least its 4-byte count, so more runs than that cannot be in the stream.
    const uint64_t possibleRuns = static_cast<uint64_t>(r.remaining()) / 4;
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
    if (!r.ReadInt32(sections))
        return false;
    // Entries are read one by one, each kept only when its integer could be read. A name that
    // runs past the end uses up the stream, and the loop ends with the bytes, since every
    // later read could only fail.
    for (int32_t i = 0; i < sections && !r.atEnd(); ++i) {
        QString name;
        if (!runtime::ReadAString(r, name))
            break;
        int32_t wordnum = 0;
        if (r.ReadInt32(wordnum))
            h.Sections_Info.push_back({ name, wordnum });
    }
    return true;
}

bool ReadPlotDataFromStream(TMovingWindowPlotDataHolder &holder, QIODevice &in)
{
    // One byte beyond the cap tells a stream that is too long from one that fits.
    const QByteArray bytes = in.read(kMaxPlotDataBytes + 1);
    if (bytes.size() > kMaxPlotDataBytes)
        return false;
    return ReadPlotDataFromBytes(holder, bytes);
}

bool ReadPlotDataFile(const QString &fileName, QByteArray &bytes)
{
    return runtime::ReadRegularFile(fileName, bytes, kMaxPlotDataBytes)
        == runtime::FileReadStatus::Ok;
}

} // namespace vb::auxiliary
