// The chosen-texts stream: how a set is written to and read from a file.
//
//   header (57 bytes): 0 signature int32, 4 zero, 8 format_tag int32, 12 zero,
//                      16 length byte + "VERBARIUM_CHOSEN_TEXTS_(<signature>)", zero-padded to 57
//   extra statistics (40 bytes, stats_version raised to at least 2)
//   int32 entry count, then per entry: 64 bytes of the record (offset 0 holds
//     -folder_index-1, or 0 for an entry without a folder), the file name as a string record,
//     the jumps as an integer list
//   folders: int32 n, then n UTF-16 code units (names each ended by CR LF)
//   notes:   the same for the notes
#include "textselection/shared_chosen_files.h"

#include "runtime/ansi_codepage.h"
#include "runtime/byte_stream.h"
#include "runtime/globals.h"

#include <QIODevice>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <new>

namespace vb::textselection
{

using runtime::ByteReader;
using runtime::ByteWriter;

namespace
{

QByteArray IdentificationText(int32_t signature)
{
    return runtime::ChosenTextsIdentification(signature).toLatin1().left(40);
}

// Hands what was collected to the device once a megabyte has gathered (always when `all`).
bool Drain(ByteWriter &out, QIODevice &device, bool all)
{
    if (out.size() == 0 || (!all && out.size() < (1 << 20)))
        return true;
    const QByteArray bytes = out.take();
    return device.write(bytes) == bytes.size();
}

void PutEntry(char out[kStoredEntryBytes], const TChosenFile_BaseRec &r)
{
    memset(out, 0, kStoredEntryBytes);
    // Index i is stored as -i-1. An entry without a folder (a negative index) is stored as 0,
    // which reads back as -1.
    const int32_t stored_folder = r.folder_index >= 0 ? -r.folder_index - 1 : 0;
    memcpy(out + 0, &stored_folder, 4);
    memcpy(out + 4, &r.zip_number, 4);
    memcpy(out + 8, &r.file_time, 8);
    memcpy(out + 16, &r.byte_size, 8);
    memcpy(out + 24, &r.word_count, 4);
    out[28] = char(r.is_encrypted);
    memcpy(out + 29, r.reserved1, 3);
    out[32] = char(r.wanted_state);
    out[33] = char(r.contents_kind);
    memcpy(out + 34, r.reserved2, 2);
    memcpy(out + 36, &r.rec_version, 4);
    memcpy(out + 40, &r.text_date, 8);
    memcpy(out + 48, r.further, 12);
}

// Entries of this layout (rec_version 2 and later) store -index-1; earlier ones the index.
void TChosenFileRecFromStream(const char in[kStoredEntryBytes], TChosenFile_BaseRec &r)
{
    int32_t stored_folder;
    memcpy(&stored_folder, in + 0, 4);
    memcpy(&r.zip_number, in + 4, 4);
    memcpy(&r.file_time, in + 8, 8);
    memcpy(&r.byte_size, in + 16, 8);
    memcpy(&r.word_count, in + 24, 4);
    r.is_encrypted = uint8_t(in[28]);
    memcpy(r.reserved1, in + 29, 3);
    r.wanted_state = uint8_t(in[32]);
    r.contents_kind = uint8_t(in[33]);
    memcpy(r.reserved2, in + 34, 2);
    memcpy(&r.rec_version, in + 36, 4);
    memcpy(&r.text_date, in + 40, 8);
    memcpy(r.further, in + 48, 12);
    if (r.rec_version >= 2)
        r.folder_index = stored_folder == INT32_MIN ? -1 : -stored_folder - 1;
    else
        r.folder_index = stored_folder;
    // Damaged data can give any number here; every negative one means "no folder".
    if (r.folder_index < 0)
        r.folder_index = -1;
}

bool ExtraStatsRecFromStream(ByteReader &in, TFileInfoExtraStatsRec &s)
{
    char raw[kExtraStatsBytes];
    if (!in.ReadBytes(raw, kExtraStatsBytes))
        return false;
    memcpy(&s.total_bytes, raw + 0, 8);
    memcpy(&s.extra_count, raw + 8, 4);
    memcpy(&s.stats_version, raw + 12, 4);
    memcpy(s.further, raw + 16, 24);
    return true;
}

QString LinesText(const QStringList &lines)
{
    QString text;
    for (const QString &l : lines) {
        text += l;
        text += QStringLiteral("\r\n");
    }
    return text;
}

// The text of a stored list, split into lines. Only line ends and NULs are cut from its ends,
// so names that begin or end with blanks keep them.
QStringList SplitStoredLines(QString text)
{
    auto cut = [](QChar c) { return c == u'\r' || c == u'\n' || c == QChar(0); };
    qsizetype b = 0, e = text.size();
    while (b < e && cut(text[b]))
        ++b;
    while (e > b && cut(text[e - 1]))
        --e;
    if (b == e)
        return {};
    text = text.mid(b, e - b);
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

} // namespace

bool TSharedChosenFilesClass::SaveToStream(QIODevice &stream)
{
    try {
        ByteWriter out;
        QByteArray header(kStreamHeaderBytes, '\0');
        const int32_t signature = runtime::CurrentSignature;
        const int32_t tag = format_tag;
        memcpy(header.data() + 0, &signature, 4);
        memcpy(header.data() + 8, &tag, 4);
        const QByteArray ident = IdentificationText(signature);
        header[16] = char(ident.size());
        memcpy(header.data() + 17, ident.constData(), size_t(ident.size()));
        stream_header = header;
        out.WriteBytes(header);

        m_extra.stats_version = std::max(m_extra.stats_version, 2);
        char stats[kExtraStatsBytes];
        memcpy(stats + 0, &m_extra.total_bytes, 8);
        memcpy(stats + 8, &m_extra.extra_count, 4);
        memcpy(stats + 12, &m_extra.stats_version, 4);
        memcpy(stats + 16, m_extra.further, 24);
        out.WriteBytes(stats, sizeof stats);

        out.WriteInt32(int32_t(m_files.size()));
        char rec[kStoredEntryBytes];
        for (auto &r : m_files) {
            r.rec_version = std::max(r.rec_version, 2);
            PutEntry(rec, r);
            out.WriteBytes(rec, sizeof rec);
            runtime::WriteAString(out, r.filename);
            r.jumps.SaveToStream(out);
            if (!Drain(out, stream, false))
                return false;
        }
        runtime::WriteAString(out, LinesText(m_folders));
        runtime::WriteAString(out, LinesText(m_notes));
        return Drain(out, stream, true);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void TSharedChosenFilesClass::DropEntriesOutsideTheirFolders(size_t first)
{
    // A stream may name a file by a path ("../x", "a/b"): such an entry names no file of the
    // set's folders and is left out. A folder number past the folder list means no folder, as
    // a damaged folder field does; the entry then names no file (FullFilename is empty) and a
    // folder added later cannot take it over.
    m_files.erase(std::remove_if(m_files.begin() + std::ptrdiff_t(first), m_files.end(),
                      [](const TChosenFile_BaseRec &r) { return !IsPlainEntryName(r.filename); }),
        m_files.end());
    for (size_t i = first; i < m_files.size(); ++i)
        if (m_files[i].folder_index >= FolderCount())
            m_files[i].folder_index = -1;
}

bool TSharedChosenFilesClass::ReadFromStream(QIODevice &stream)
{
    const qint64 start = stream.isSequential() ? 0 : stream.pos();
    const QByteArray header = stream.read(kStreamHeaderBytes);
    if (header.size() < kStreamHeaderBytes)
        return true;
    int32_t signature, tag;
    memcpy(&signature, header.constData(), 4);
    memcpy(&tag, header.constData() + 8, 4);
    if (signature != runtime::CurrentSignature)
        return true;
    const int ident_len = std::min<int>(uint8_t(header[16]), 40);
    if (header.mid(17, ident_len) != IdentificationText(signature))
        return true;
    format_tag = tag;
    stream_header = header;

    try {
        const QByteArray body = stream.readAll();
        ByteReader in(body);
        const size_t first_read = m_files.size();
        auto finish = [&](bool ok) {
            DropEntriesOutsideTheirFolders(first_read);
            if (!stream.isSequential())
                stream.seek(start + kStreamHeaderBytes + in.pos());
            InvalidateFileIndex();
            return ok;
        };
        TFileInfoExtraStatsRec stats;
        if (!ExtraStatsRecFromStream(in, stats))
            return finish(false);
        m_extra = stats;

        int32_t count;
        if (!in.ReadInt32(count) || count < 0)
            return finish(false);
        // Each entry takes at least 72 bytes: never reserve more than the data can hold.
        m_files.reserve(m_files.size() + size_t(std::min<qsizetype>(count, in.remaining() / 72)));
        char rec[kStoredEntryBytes];
        for (int32_t i = 0; i < count; ++i) {
            TChosenFile_BaseRec r;
            if (!in.ReadBytes(rec, kStoredEntryBytes))
                return finish(false);
            TChosenFileRecFromStream(rec, r);
            if (!runtime::ReadAString(in, r.filename) || !r.jumps.LoadFromStream(in))
                return finish(false);
            m_files.push_back(std::move(r));
        }

        int32_t n;
        if (!in.ReadInt32(n) || n < 0)
            return finish(false);
        QString folders_text;
        if (n > 0) {
            if (stats.stats_version != 0) {
                if (!in.ReadUtf16(n, folders_text))
                    return finish(false);
            } else {
                // Streams of the oldest layout keep folder names as 8-bit text.
                QByteArrayView eight;
                if (!in.ReadView(n, eight))
                    return finish(false);
                folders_text = runtime::AnsiToString(eight);
            }
        }
        m_folders = SplitStoredLines(folders_text);
        RebuildFolderLookup();

        QString notes_text;
        if (!runtime::ReadAString(in, notes_text))
            return finish(false);
        m_notes = notes_text.trimmed().isEmpty()
            ? QStringList()
            : notes_text.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        return finish(true);
    } catch (const std::bad_alloc &) {
        InvalidateFileIndex();
        return false;
    }
}

} // namespace vb::textselection
