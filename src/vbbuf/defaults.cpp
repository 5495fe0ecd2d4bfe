// The defaults of every setting: those of the settings file where it names one.

#include "vbbuf/buffer_data.h"

#include "platform/folders.h"
#include "runtime/tools.h"

#include <QDir>
#include <QStandardPaths>
#include <climits>
#include <cstring>

namespace vb::vbbuf
{

namespace
{

// Packs the components into the 0x00BBGGRR form, with red in the low byte; for example Rgb(255, 0,
// 0) gives 0x000000FF and Rgb(0, 0, 255) gives 0x00FF0000. Each component must stay within 0..255,
// because a larger value would spill into the neighbouring byte.
constexpr Colour Rgb(unsigned r, unsigned g, unsigned b)
{
    return (b << 16) | (g << 8) | r;
}

constexpr Colour kBlack = Rgb(0, 0, 0);
constexpr Colour kWhite = Rgb(255, 255, 255);

// "timeline hits line" ... "unused", in settings-file order.
constexpr Colour kWordHandling1[kWordHandlingCount] = {
    Rgb(255, 0, 0),
    Rgb(255, 0, 0),
    Rgb(0, 0, 255),
    Rgb(0, 0, 255),
    Rgb(192, 224, 255),
    Rgb(128, 128, 128),
    Rgb(192, 192, 192),
    Rgb(0, 0, 128),
    Rgb(255, 0, 0),
    Rgb(255, 255, 255),
    Rgb(224, 224, 224),
    Rgb(0, 0, 0),
};

// One compact row of the second colour table: a foreground, a background and typeface bits.
// DefaultWordHandling4 expands each row into both halves of a TWordHandling4Rec.
struct Text4 {
    Colour fg;
    Colour bg;
    std::uint8_t typeface;
};

// "normal text" ... "viewing texts", in settings-file order.
constexpr Text4 kWordHandling4[kWordHandlingCount] = {
    { kBlack, kWhite, 0 }, // normal text
    { kWhite, Rgb(0, 0, 128), 0 }, // highlighted
    { Rgb(128, 128, 128), kWhite, 0 }, // tags
    { Rgb(0, 0, 255), kWhite, kBold }, // search word
    { Rgb(255, 0, 0), kWhite, 0 }, // main sort word
    { Rgb(0, 128, 0), kWhite, 0 }, // second sort word
    { Rgb(128, 0, 128), kWhite, 0 }, // third sort word
    { Rgb(0, 128, 128), kWhite, 0 }, // context word
    { Rgb(128, 128, 128), kWhite, kStrikeout }, // deleted
    { Rgb(128, 0, 0), kWhite, kBold }, // most frequent collocate
    { Rgb(0, 0, 255), Rgb(255, 255, 192), kBold }, // viewing texts keywords
    { kBlack, kWhite, 0 }, // viewing texts
};

// Band colours for 0-33, 34-67, 68-85 and 86-100 percent. Only DefaultPercentBandColour hands them
// out; DefaultColours leaves its bands unset.
constexpr Colour kPercentBands[4]
    = { Rgb(224, 224, 255), Rgb(224, 255, 224), Rgb(255, 255, 128), Rgb(255, 128, 128) };

// An empty folder gives an empty result rather than the bare name. Without this, a missing user
// folder would store a relative path such as "text" in the settings.
QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(name);
}

} // namespace

// The style is ignored, so every style gets the same table. An entry outside 0..11 gives
// kColourUnset, so it keeps the style's colour.
Colour DefaultWordHandling1Colour(int /*style*/, int entry)
{
    if (entry < 0 || entry >= kWordHandlingCount)
        return kColourUnset;
    return kWordHandling1[entry];
}

// An out-of-range entry returns the all-zero record. For entry 3 ("search word"), the typeface
// becomes {kBold, kBold} and the colours become {0x00FF0000, 0x00FFFFFF, 0x00FF0000, 0x00FFFFFF},
// because each row's pair is copied into both the first and second foreground/background slots.
TWordHandling4Rec DefaultWordHandling4(int /*style*/, int entry)
{
    TWordHandling4Rec r {};
    if (entry < 0 || entry >= kWordHandlingCount)
        return r;
    const Text4 &t = kWordHandling4[entry];
    r.typeface[0] = t.typeface;
    r.typeface[1] = t.typeface;
    r.colours[0] = t.fg;
    r.colours[1] = t.bg;
    r.colours[2] = t.fg;
    r.colours[3] = t.bg;
    return r;
}

Colour DefaultPercentBandColour(int band)
{
    return band >= 0 && band < 4 ? kPercentBands[band] : kColourUnset;
}

// Each value is a key code, plus kCtrl (16384) when Ctrl is held; Save is 16384 + 'S' = 16467.
// Every index not assigned here stays 0, which means no shortcut for that menu tag.
MenuShortcuts DefaultMenuShortcuts()
{
    constexpr std::uint16_t kCtrl = 16384;
    MenuShortcuts s {};
    s[1] = kCtrl + 'S'; // Save
    s[3] = kCtrl + 'O'; // Open...
    s[12] = 46; // Delete
    s[22] = kCtrl + 'C'; // Copy
    s[82] = kCtrl + 'Z'; // Undo
    s[83] = kCtrl + 'Y'; // Redo
    s[103] = 112; // Context Help: F1
    return s;
}

// Resets the whole record first, so every field not named below is zero. Feature colours and
// percent bands are set to kColourUnset so that the style's own colours show through.
void DefaultColours(TColourSettingsRec &c, int style)
{
    c = TColourSettingsRec {};
    c.style = style;
    for (int i = 0; i < kWordHandlingCount; ++i) {
        c.word_handling1[i] = DefaultWordHandling1Colour(style, i);
        c.word_handling4[i] = DefaultWordHandling4(style, i);
    }
    auto &f = c.features;
    f.plot_marks = f.ruler_marks = f.margins = f.wordcloud_shapes = f.wordcloud_window = f.matched
        = f.joined = f.marked_head = f.marked_member = kColourUnset;
    f.ruler_divisions = 8;
    f.wordcloud_shape = 1;
    f.wordcloud_frequency_coloured = true;
    f.wordcloud_background_filled = true;
    for (Colour &b : c.percent.band)
        b = kColourUnset;
}

QString GetMyDocumentsVerbarFolder()
{
    // One rule for every process: the platform's per-user documents folder of the suite.
    return platform::UserDocumentsFolder();
}

namespace detail
{

// Zeroing the whole Settings first makes every field not assigned below default to zero, false or
// an empty string. This relies on the records being plain trivially copyable data. A non-empty
// keptUserFolder lets a reset keep the user's chosen folder instead of the documents folder.
void FillDefaults(Settings &s, const QString &keptUserFolder)
{
    std::memset(&s, 0, sizeof(s));
    const QString userFolder
        = keptUserFolder.isEmpty() ? GetMyDocumentsVerbarFolder() : keptUserFolder;

    // Text settings and the current language.
    TTextSettingsRec &t = s.text;
    TLangDetailsRec &l = t.lang;
    CopyToFixed(l.language_name, QStringLiteral("English"));
    l.sort_as_in = 0x0809; // English (United Kingdom)
    l.preference = 3;
    l.windows_codepage = 1252;
    l.dos_codepage = 850;
    CopyToFixed(l.font_name, QStringLiteral("Segoe UI"));
    l.font_size = 10;
    CopyToFixed(l.extra_symbols, QStringLiteral("'"));
    CopyToFixed(t.markers[kEndOfSentence], QStringLiteral("auto"));
    t.auto_sentence_detection = true;
    t.numbers_included = true;
    // INT_MAX serves as "no limit" here and in the other maximum counts below.
    t.max_texts = INT_MAX;
    t.clearing_default_markup = true;
    t.cut_header = true;
    CopyToFixed(t.ignore_tags, QStringLiteral("<*>"));
    t.ignore_tags_span = 200;

    // Lists: empty records are the defaults (case-insensitive, basis text file).
    for (int tool = 0; tool < kToolCount; ++tool)
        for (int col = 0; col < kColumnCount; ++col)
            s.column_visible[tool][col] = true;

    // Media.
    TMediaMarkersRec &m = s.media;
    m.location_method = 0;
    m.default_duration = 10;
    // The char16_t literals convert to std::u16string_view, so the first CopyToFixed overload is
    // used without building a QString.
    CopyToFixed(m.duration_marker, u"+");
    CopyToFixed(m.start_marker, u"+");
    CopyToFixed(m.extensions[0], u".mp3");
    CopyToFixed(m.extensions[1], u".wav");
    CopyToFixed(m.extensions[2], u".mp4");
    m.grow_shrink = 2.0f;

    // Dazazevance.
    TConcSaveRec &c = s.conc;
    c.entries_wanted_per_sw = INT_MAX;
    // -1 means hits are not restricted by distance, as the field's comment states.
    c.avoid_hits_within = -1;
    c.random_range = 10;
    // Sort preferences one, two and three default to keys 0, 1 and 2 in order.
    c.sort_keys[0] = 0;
    c.sort_keys[1] = 1;
    c.sort_keys[2] = 2;
    c.characters_to_save = 1000;
    c.max_tag_gap = 250;
    c.min_collocate_length = 4;
    c.min_collocate_frequency = 10;
    c.min_collocate_texts = 1;
    c.collocate_horizon_left = 5;
    c.collocate_horizon_right = 5;
    c.context_horizon_left = 5;
    c.context_horizon_right = 5;
    c.cluster_to_left = 5;
    c.cluster_to_right = 5;
    c.cluster_min_freq = 3;
    c.cluster_n_min = 3;
    c.cluster_n_max = 3;
    s.conc_chars_text_only = 80;
    for (int tool = 0; tool < kToolCount; ++tool)
        s.headings_width[tool] = 2;
    // Must come after the loop, which gives every tool width 2; only tool 1 is widened to 5.
    s.headings_width[1] = 5;

    // Word lists.
    TWordlistSettingsRec &w = s.wordlist;
    w.min_texts = 1;
    w.min_word_length = 1;
    w.max_word_length = 50;
    w.min_frequency = 1;
    w.max_frequency = INT_MAX;
    w.type_token_basis = 1000;
    w.omit_phrase_frames = true;
    w.cluster_n_min = 3;
    w.cluster_n_max = 3;
    w.consistency_min_frequency = 1;
    w.consistency_min_texts = 1;
    s.dispersion_divisions = 8;
    CopyToFixed(s.cluster_tag, u"<mwu>");

    TWordlistIndexSettingsRec &x = s.index;
    x.cluster_from = 5;
    x.cluster_to = 5;
    x.min_to_show = 5;
    x.cluster_min_texts = 1;
    x.cluster_min_frequency = 1;
    x.max_frequency_percent = 2.0;
    x.dispersion = true;
    x.omit_same_pair = true;
    x.omit_numbers = true;
    x.both_sides = true;
    x.span = 5;
    x.min_joint_freq = 5;
    x.max_percent = 2.0f;
    x.thresholds[kMutualInfo] = 3.0f;
    x.min_texts = 1;
    x.min_word2_freq = 5;

    // Positional initialisation, so the values follow the record's field order. Reordering that
    // record's fields would silently hand these numbers to other settings.
    s.collocate_script = { 100, 1, INT_MAX, 10, INT_MAX, 1, INT_MAX, 1, INT_MAX, 10 };

    TConcgramSettingsRec &g = s.concgram;
    g.show_as_tree = true;
    g.sort_by_frequency = true;
    CopyToFixed(g.separator, u"\\t");
    g.min_frequency = 3;
    g.min_texts = 1;
    g.span = 4;
    g.max_frequency_percent = 100;
    s.concgram_checks.threshold[kSpecificMI] = 3.0f;
    s.concgram_checks.threshold[kConcgramMI3] = 3.0f;
    s.concgram_checks.threshold[kConcgramLogLikelihood] = 3.84f;
    s.concgram_checks.threshold[kConcgramTScore] = 2.0f;
    s.concgram_checks.threshold[kConcgramZScore] = 2.0f;
    s.concgram_checks.threshold[kConcgramDice] = 0.1f;

    TCharGramSettingsRec &n = s.chargram;
    n.omit_few_contexts = true;
    n.min_freq = 1;
    n.max_freq = INT_MAX;
    n.min_texts = 1;
    n.max_texts = INT_MAX;
    n.min_characters = 3;
    n.max_characters = 3;
    n.min_context_occurrences = 3;
    n.max_context_words = 20;
    n.min_pattern_frequency = 2;
    n.word_initial = n.word_medial = n.word_final = true;
    // The two code units 'A' and 'B' are stored in slots 0 and 1.
    s.words_start_end[0] = u'A';
    s.words_start_end[1] = u'B';

    // Key words.
    TKeywordsSettingsRec &k = s.keywords;
    k.max_keywords = 500;
    k.min_frequency = 3;
    k.min_percent_of_texts = 5.0;
    k.min_bic = 2.5;
    k.min_log_ratio = 1.5;
    k.max_p = 0.0000001;
    k.bic_for_plot_keyness = true;
    k.full_lemma_processing = true;
    k.min_link_type_frequency = 2;
    k.min_link_distance = 0;
    k.max_link_distance = 5;
    k.min_link_strength = 3;
    k.max_compute_link_frequency = 2000;
    k.min_cluster_frequency = 2;
    // 'B' selects sorting by keyness.
    k.sort = u'B';
    k.simple_maths_k = 1.0;
    TKeywordsDatabaseSettingsRec &kd = s.keywords_db;
    kd.compute_followup_scores = true;
    kd.max_followups = 100;
    kd.min_clump_match_percent = 30;
    kd.min_kws_per_text = 5;
    kd.min_frequency = 5;
    kd.min_associates_texts = 3;
    kd.max_associates_per_entry = 50;

    // Display.
    s.plot = { true, false, true, 5000, 100 };
    // The values follow the field order: window size 1000, 10 processing runs, low-frequency
    // filter 1 and 100 grammar words.
    s.moving_window = { 1000, 10, 1, 100 };
    // Picture, editable text and heading row are on; the number column is off.
    s.clipboard = { true, true, false, true };
    TPrinterPrefsRec &p = s.printer.prefs;
    p.in_colour = true;
    p.confirm_printing = true;
    p.orientation = kPortrait;
    p.units = kCentimetres;
    p.margin_left = p.margin_right = p.margin_top = p.margin_bottom = 2.0;
    // A4 portrait paper (8.27 by 11.69 inches). The printable area is 0.5 inch smaller in each
    // dimension.
    s.printer.page_width_inches = 8.27;
    s.printer.page_height_inches = 11.69;
    s.printer.printable_width_inches = 7.77;
    s.printer.printable_height_inches = 11.19;
    s.print_confirmation = true;
    // Remember screen position and status bar are on; restore last file, help and toolbar are off.
    s.startup = { true, false, false, false, true };
    // Style 0 also overwrites the colour record wholesale, discarding the zeroes set by the
    // memset.
    DefaultColours(s.colours, 0);

    // Folders and names.
    CopyToFixed(s.user_folder, userFolder);
    // The default text folder is the user folder followed by "text". It stays empty when no user
    // folder is known, because JoinPath returns an empty string.
    CopyToFixed(s.default_text_folder, JoinPath(userFolder, QStringLiteral("text")));
    // Results folders of the word-list, dazazevance, key-words, character n-gram and viewer
    // and aligner tools: the user folder followed by the tool's name.
    for (int tool : { 0, 1, 2, 3, 5 }) {
        // A tool with an empty name keeps an empty results folder, left zeroed by the memset.
        const QString name = vb::runtime::Tool_Name(tool);
        if (!name.isEmpty())
            CopyToFixed(s.default_folder[tool], JoinPath(userFolder, name));
    }
    CopyToFixed(s.default_text_specs, u"*.txt");
    CopyToFixed(s.splitter_eot, u"[EOT]");

    // General.
    s.settings_simple = true;
    s.update_frequency = 1;
    s.string_loading_limit = 5000;
    s.ask_run_conc = true;
    s.ask_modified = true;
    s.auto_save_minutes = 5;
    s.timeline_rounding = true;

    // Menus.
    MenuShortcuts sc = DefaultMenuShortcuts();
    // Copies the default table byte for byte into the fixed shortcut array, using the array's own
    // size.
    std::memcpy(s.shortcuts, sc.data(), sizeof(s.shortcuts));
    // Index 22 is the Copy menu tag, matching its Ctrl+C shortcut above.
    s.popup_in_use[22] = true; // Copy
    // Only the status bar item starts checked; it agrees with show_statusbar being true in the
    // start-up options.
    s.menu_checked[80] = true; // Status bar
}

} // namespace detail

} // namespace vb::vbbuf
