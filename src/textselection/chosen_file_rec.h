#pragma once

// The record of one chosen file, the extra-statistics record of a set, and the values their
// fields take. The first 64 bytes of an entry are what a chosen-texts stream stores; the
// field offsets below are those of the stored form.
#include "runtime/byte_stream.h"
#include "runtime/file_contents.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vb::textselection
{

// One entry's own list of integers (positions of hits and the like), carried with the entry,
// and the set of content kinds of a file (bit i = kind i of the shared classification).
using runtime::T1LongintList;
using runtime::TFileContentsTypes;

// The kinds as bits of TFileContentsTypes.
inline constexpr TFileContentsTypes fc_ansi = runtime::FcBit(runtime::fc_ansi); // "A"
inline constexpr TFileContentsTypes fc_utf8 = runtime::FcBit(runtime::fc_utf8); // "8"
inline constexpr TFileContentsTypes fc_utf16le = runtime::FcBit(runtime::fc_utf16le); // "U"
inline constexpr TFileContentsTypes fc_binary = runtime::FcBit(runtime::fc_binary); // "D"
inline constexpr TFileContentsTypes fc_document = runtime::FcBit(runtime::fc_document); // "D"
inline constexpr TFileContentsTypes fc_zip = runtime::FcBit(runtime::fc_zip); // "Z"
inline constexpr TFileContentsTypes fc_utf16be = runtime::FcBit(runtime::fc_utf16be); // "UB"

// wanted_state values.
enum : uint8_t { ws_not_established = 0, ws_found = 1, ws_missing = 2 };

// Sort keys of a set.
enum TChosenSortKey : uint8_t {
    sk_folder = 0,
    sk_filename = 1,
    sk_size = 2,
    sk_words = 3,
    sk_kind = 4,
    sk_random = 5,
    sk_date = 6,
    sk_wanted = 7,
};

struct TChosenFile_BaseRec {
    int32_t folder_index = -1; // offset 0
    int32_t zip_number = 0; // offset 4
    double file_time = 0; // offset 8: days since 1899-12-30, local time
    int64_t byte_size = 0; // offset 16
    int32_t word_count = -1; // offset 24
    uint8_t is_encrypted = 0; // offset 28
    uint8_t reserved1[3] = {}; // offset 29
    uint8_t wanted_state = 0; // offset 32
    TFileContentsTypes contents_kind = 0; // offset 33
    uint8_t reserved2[2] = {}; // offset 34
    int32_t rec_version = 0; // offset 36
    double text_date = 0; // offset 40: Julian-scale day number
    uint8_t further[12] = {}; // offset 48: carried unchanged
    // offset 60: the jumps reference (stored bytes carry no meaning)
    T1LongintList jumps;
    QString filename; // file name without folder (zip member: its name part)

    // A record with every stored field zero, as the adding routines start from.
    static TChosenFile_BaseRec Zero()
    {
        TChosenFile_BaseRec r;
        r.folder_index = 0;
        r.word_count = 0;
        return r;
    }
};

struct TChosenFileDetailsFullRec : TChosenFile_BaseRec {
    QString folder_name;
};

// 40 bytes in a stream.
struct TFileInfoExtraStatsRec {
    int64_t total_bytes = 0; // offset 0
    int32_t extra_count = 0; // offset 8
    int32_t stats_version = 0; // offset 12
    uint8_t further[24] = {}; // offsets 16-39, carried unchanged
};

constexpr int kStoredEntryBytes = 64;
constexpr int kExtraStatsBytes = 40;
constexpr int kStreamHeaderBytes = 57;

} // namespace vb::textselection
