/*
 * Reads the shared settings buffer's records and copies them into one engine::AllSettings value,
 * giving fallbacks for unset or out-of-range numbers and turning fixed-length UTF-16 fields into
 * std::string. EngineSettingsFromBuffer fills the text, word-list, concordance, keyword, index,
 * collocate-script and moving-window groups in turn, reading each buffer record once, apart from
 * the text settings, which it reads twice. PrepareLists is a separate step that loads or reuses
 * the stop, lemma and match lists in a Lemmatiser and records which of them the engine should
 * apply. The static asserts tie the buffer's statistics bit values to the engine's, because the
 * extra-column masks below are copied across unchanged.
 */
#include "batch/settings_bridge.h"

#include "engine/statistics.h"
#include "engine/text_source.h"
#include "runtime/ansi_codepage.h"
#include "runtime/globals.h"
#include "vbbuf/vbbuf.h"

#include <QFileInfo>
#include <climits>
#include <cmath>

namespace vb::batch {

// The buffer's statistics bits (records_*.h) are the engine's column bits.
static_assert(engine::stats::kLogRatioInterval == 1 && engine::stats::kOddsRatio == 2 &&
              engine::stats::kYatesChiSquare == 4 && engine::stats::kFisherExact == 8 &&
              engine::stats::kEll == 16 && engine::stats::kSimpleMaths == 32);
// The association and dispersion column bits must match too, for the same reason.
static_assert(engine::stats::kDeltaP == 1 && engine::stats::kMI2 == 2 &&
              engine::stats::kLogOddsRatio == 4 && engine::stats::kMinSensitivity == 8);
static_assert(engine::stats::kDP == 1 && engine::stats::kARF == 2);

namespace {

// Stops at the first zero character or at `max`, whichever comes first, so a field that fills its
// whole array with no terminator is still read safely.
std::string Utf8(const char16_t *s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return QString::fromUtf16(s, qsizetype(n)).toStdString();
}

// Zero and negative values both count as unset; for example Positive(0, 200) and Positive(-3, 200)
// both give 200, while Positive(7, 200) gives 7.
int Positive(int v, int fallback) { return v > 0 ? v : fallback; }

} // namespace

// For "<*>,[*]" the part "<*>" gives the pair ('<','>') and "[*]" gives ('[',']'); only the first
// and last characters of a part are kept.
std::vector<std::pair<char32_t, char32_t>> ParseIgnoreTags(const QString &pattern)
{
    std::vector<std::pair<char32_t, char32_t>> out;
    // Empty parts, such as the one between ",,", are skipped before trimming, so a part of blanks
    // only trims to an empty string and then fails the size test.
    for (const QString &part : pattern.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::u32string p = engine::Utf8ToUtf32(part.trimmed().toStdString());
        // A part shorter than two characters, or one that starts or ends with '*', has no usable
        // delimiters and is dropped without an error.
        if (p.size() >= 2 && p.front() != U'*' && p.back() != U'*')
            out.emplace_back(p.front(), p.back());
    }
    return out;
}

// Each field takes the buffer value only when it is in range; otherwise it gets the fallback
// written beside it, so the engine never sees a zero maximum or span.
engine::AllSettings EngineSettingsFromBuffer(int tool)
{
    engine::AllSettings s;
    const auto text = vbbuf::GetTextSettings();
    const auto wl = vbbuf::GetWordlistSettings();
    auto &t = s.text;
    std::u32string extra;
    // At most 11 symbols are read, and reading stops at the first zero.
    for (size_t i = 0; i < 11 && text.lang.extra_symbols[i]; ++i)
        extra.push_back(text.lang.extra_symbols[i]);
    // The apostrophes always join words; the language adds its own symbols.
    t.language.extraSymbolsWithin = U"'\u2019" + extra;
    t.language.allowSymbolsAtStart = text.lang.allow_symbols_at_start != 0;
    t.language.allowSymbolsAtEnd = text.lang.allow_symbols_at_end != 0;
    t.language.hyphenBreaksWord = text.lang.hyphen_breaks_word != 0;
    // Only tools 0 and 2 follow the word list's case setting; every other tool works
    // case-insensitively.
    t.caseSensitive = (tool == 0 || tool == 2) ? wl.case_sensitive : false;
    t.numbersIncluded = text.numbers_included;
    t.ignoreTags = ParseIgnoreTags(QString::fromUtf16(text.ignore_tags));
    t.ignoreTagsActive = text.clearing_default_markup;
    // An unset span becomes 200.
    t.tagSearchSpan = Positive(text.ignore_tags_span, 200);
    t.headerEnd = Utf8(text.end_of_header, vbbuf::kMarkerChars);
    t.cutHeader = text.cut_header;
    t.sectionMarker = Utf8(text.markers[vbbuf::kStartOfSection], vbbuf::kMarkerChars);
    // Sentences and paragraphs by the text format's markers; "auto" as the end-of-sentence
    // marker is the automatic detection and no marker.
    for (int m : {vbbuf::kEndOfSentence, vbbuf::kStartOfSentence}) {
        // Both sentence markers go through the same filter, so either slot can hold "auto" and be
        // skipped; empty slots add nothing.
        const std::string marker = Utf8(text.markers[m], vbbuf::kMarkerChars);
        if (!marker.empty() &&
            QString::fromStdString(marker).compare(QStringLiteral("auto"), Qt::CaseInsensitive) != 0)
            t.sentenceMarkers.push_back(marker);
    }
    // Paragraph markers have no "auto" value; only empty ones are skipped.
    for (int m : {vbbuf::kStartOfParagraph, vbbuf::kEndOfParagraph}) {
        const std::string marker = Utf8(text.markers[m], vbbuf::kMarkerChars);
        if (!marker.empty())
            t.paragraphMarkers.push_back(marker);
    }
    t.autoSentenceDetection = text.auto_sentence_detection;
    // Called only after every marker and the detection flag are set, so the rules it derives see
    // the final text settings.
    engine::DeriveStructureRules(t);
    t.endOfTextMarker = vbbuf::GetSplitterEOTMarker().toStdString();
    // The swap files of the tag lists, in the user's private temporary folder (none when no
    // private folder can be had).
    const QString temp = runtime::my_temp_path();
    // The file name is appended directly to the temporary path, and a tag swap file is set only
    // when its list is wanted and a path exists.
    if (!temp.isEmpty() && vbbuf::GetTagsExcludeWanted() > 0)
        t.tagsToExcludeFile = (temp + QStringLiteral("tags_to_exclude.dat")).toStdString();
    if (!temp.isEmpty() && vbbuf::GetTagsTranslateWanted() > 0)
        t.entitiesFile = (temp + QStringLiteral("entity_tags.dat")).toStdString();
    t.ansiCodepage = runtime::AnsiCodePageName().toStdString();
    t.tempFolder = temp.toStdString();
    // An unset limit means no limit.
    t.maxTexts = Positive(text.max_texts, INT_MAX);

    auto &w = s.wordlist;
    w.minTexts = wl.min_texts;
    // Reads the text record again rather than reusing `text`; the result is the same limit as
    // t.maxTexts.
    w.maxTexts = Positive(vbbuf::GetTextSettings().max_texts, INT_MAX);
    w.minWordLength = wl.min_word_length;
    w.maxWordLength = Positive(wl.max_word_length, 50);
    w.minFreq = wl.min_frequency;
    w.maxFreq = Positive(wl.max_frequency, INT_MAX);
    w.dispersionDivisions = Positive(vbbuf::GetTallierDispersionDivisions(), 8);
    w.ttrBasis = Positive(wl.type_token_basis, 1000);
    w.clusterMin = Positive(wl.cluster_n_min, 2);
    // The maximum never falls below the minimum: with n_min 0 and n_max 1, the minimum becomes 2
    // and the maximum becomes 2.
    w.clusterMax = std::max(w.clusterMin, int(wl.cluster_n_max));
    const auto stop = vbbuf::GetStopListSettings(tool);
    w.continuousStopList = stop.continuous != 0;
    w.subtractStopList = stop.subtract_word_lengths != 0;
    w.extraColumns = wl.extra_statistics & engine::stats::kAllDispersionExtras;

    const auto cr = vbbuf::GetConcSaveRec();
    auto &c = s.conc;
    c.entriesWanted = Positive(cr.entries_wanted_per_sw, INT_MAX);
    c.entriesWantedPerSw = Positive(cr.entries_per_search_word, INT_MAX);
    // Unset gives 1000 first, and the clamp then keeps any value within 20..3000; for example 10
    // becomes 20 and 5000 becomes 3000.
    c.charactersToSave = std::clamp(Positive(cr.characters_to_save, 1000), 20, 3000);
    c.saveTextCharacters = Positive(vbbuf::GetConcCharactersForTextOnly(), 80);
    c.contextWord = Utf8(cr.context_word, vbbuf::kShortChars);
    c.excludingWord = Utf8(cr.excluding, vbbuf::kShortChars);
    c.contextLeft = std::max(0, int(cr.context_horizon_left));
    c.contextRight = std::max(0, int(cr.context_horizon_right));
    // When neither horizon is set, both default to 5 words; a single side of 0 is kept as it is.
    if (c.contextLeft == 0 && c.contextRight == 0)
        c.contextLeft = c.contextRight = 5;
    // Negative horizons become 0 and anything over 25 becomes 25.
    c.collocateLeft = std::clamp(int(cr.collocate_horizon_left), 0, 25);
    c.collocateRight = std::clamp(int(cr.collocate_horizon_right), 0, 25);
    c.minCollocateLength = std::max(1, cr.min_collocate_length);
    c.minCollocateFrequency = std::max(1, cr.min_collocate_frequency);
    c.collocatesCaseSensitive = cr.collocates_case_sensitive;
    c.clusterMin = Positive(cr.cluster_n_min, 2);
    c.clusterMax = std::max(c.clusterMin, int(cr.cluster_n_max));
    c.clusterMinFreq = Positive(cr.cluster_min_freq, 2);
    c.avoidHitsWithin = cr.avoid_hits_within;
    // Minimal processing: the lines only, without collocates and clusters.
    c.computeCollocates = !vbbuf::GetFastMinimalProcessing(1);
    // Read from the concordance record but stored in the shared list settings.
    s.lists.stopListAffectsSearchWords = cr.stop_list_affects_search_words;
    c.collocateColumns = cr.collocate_statistics & engine::stats::kAllAssociationExtras;

    const auto kr = vbbuf::GetKeywordsSettings();
    auto &k = s.keywords;
    k.maxWanted = Positive(kr.max_keywords, 500);
    k.minFreq = kr.min_frequency;
    k.minPercentTexts = kr.min_percent_of_texts;
    // A p limit of zero or below becomes 0.0000001.
    k.maxP = kr.max_p > 0 ? kr.max_p : 0.0000001;
    k.minBIC = kr.min_bic;
    k.minLogRatio = kr.min_log_ratio;
    k.excludeNegative = kr.exclude_negative;
    // Any value other than 1 picks statistic 0.
    k.statistic = kr.keyness_statistic == 1 ? 1 : 0;
    k.extraColumns = kr.extra_statistics & engine::stats::kAllKeynessExtras;
    // Values above kBenjaminiHochberg fall back to no correction.
    k.pCorrection = kr.p_correction <= engine::kBenjaminiHochberg ? int(kr.p_correction)
                                                                  : engine::kNoPCorrection;
    // NaN fails the first test and infinity fails the second, so both give 1.0.
    k.simpleMathsK = kr.simple_maths_k > 0 && std::isfinite(kr.simple_maths_k) ? kr.simple_maths_k : 1.0;

    const auto ir = vbbuf::GetWordlistIndexSettings();
    auto &x = s.index;
    x.minToShow = Positive(ir.min_to_show, 1);
    x.span = Positive(ir.span, 5);
    x.minJointFreq = ir.min_joint_freq;
    x.minWord2Freq = ir.min_word2_freq;
    x.minTexts = ir.min_texts;
    x.omitSame = ir.omit_same_pair;

    const auto cs = vbbuf::GetCollocateScriptSettings();
    s.collocateScript = {cs.WordMaxLength, cs.WordMinLength, cs.WordMaxFreq, cs.WordMinFreq,
                         cs.MaxNFiles,     cs.MinNFiles,     cs.MaxInTotalCol, cs.MinInTotalCol,
                         cs.MaxCollocList, cs.MinCollocList};

    const auto mw = vbbuf::GetMovingWindowSettings();
    s.movingWindow.windowSize = Positive(mw.window_size, 1000);
    s.movingWindow.runs = Positive(mw.processing_runs, 10);
    s.movingWindow.lowFrequencyFilter = Positive(mw.low_frequency_filter, 1);
    // Negative values become 0, and 0 itself is kept.
    s.movingWindow.maxGrammarWords = std::max(0, mw.max_grammar_words);
    return s;
}

void PrepareLists(int tool, engine::Lemmatiser &lemmatiser, engine::ListChoices &choices)
{
    // All three choices are cleared first, so a tool outside 0..2 leaves every list off.
    choices.useStopList = choices.useLemmaList = choices.useMatchList = false;
    if (tool < 0 || tool > 2)
        return;
    const auto stop = vbbuf::GetStopListSettings(tool);
    const auto lemma = vbbuf::GetLemmaListSettings(tool);
    const auto match = vbbuf::GetMatchListSettings(tool);
    // Reports whether the list of `kind` is in use: not wanted gives false; a list already loaded
    // for this tool is reused without rereading its file; otherwise its file must exist as a
    // regular file, and the result is whatever LoadedOne returns.
    auto want = [&](int kind, bool caseSensitive) {
        if (!vbbuf::GetLemmaMatchStopWanted(tool, kind))
            return false;
        if (lemmatiser.List(uint8_t(tool), uint8_t(kind)))
            return true;
        const QString file = vbbuf::GetLemmaMatchStopFilename(tool, kind);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return false;
        return lemmatiser.LoadedOne(uint8_t(tool), file.toStdString(), uint8_t(kind), {}, {}, 0,
                                    caseSensitive);
    };
    choices.useStopList = want(engine::kStopList, stop.case_sensitivity == vbbuf::kCaseSensitive);
    choices.useLemmaList = want(engine::kLemmaList, lemma.case_sensitivity == vbbuf::kCaseSensitive);
    // With basis 1 and a non-empty template, the template replaces the match file entirely and no
    // match file is loaded.
    if (match.basis == 1 && match.match_template[0]) {
        size_t n = 0;
        // The template is read for at most 51 characters, stopping at the first zero.
        while (n < 51 && match.match_template[n])
            ++n;
        lemmatiser.SetMatchTemplate(uint8_t(tool),
                                    QString::fromUtf16(match.match_template, qsizetype(n)).toStdString(),
                                    match.case_sensitivity == vbbuf::kCaseSensitive);
        choices.useMatchList = true;
    } else {
        choices.useMatchList = want(engine::kMatchList, match.case_sensitivity == vbbuf::kCaseSensitive);
    }
}

} // namespace vb::batch
