#include "desktop_files.h"

#include "engine/result_files.h"
#include "runtime/list_types.h"
#include "runtime/tools.h"

#include <QStringList>

#include <cctype>

namespace vb::installgen {

namespace {

using namespace vb::runtime;

struct ToolDescription {
    const char *program;
    const char *genericName;
    const char *comment;
};

// What each program is for, as a desktop menu shows it.
constexpr ToolDescription kDescriptions[] = {
    { "verbarium7", "Corpus Linguistics Suite",
        "Start the corpus tools, choose their texts and keep their shared settings" },
    { "tallier7", "Word List Maker", "Make word lists, clusters and indexes of a corpus" },
    { "contexa7", "Dazazevance Maker",
        "Show a search word in its contexts, with its collocates and clusters" },
    { "salient7", "Key Word Finder", "Find the key words of texts against a reference corpus" },
    { "chargrams7", "Character N-gram Counter", "Count the character n-grams of texts" },
    { "concgrams7", "Concgram Finder", "Find words that keep company in any order" },
    { "viewer7", "Text Viewer and Aligner", "View texts and align a text with its translation" },
    { "tidier7", "Corpus Tidier", "Tidy corpus texts: cut, split and clean them" },
    { "encoder7", "Encoding Converter", "Convert the character encoding of texts" },
    { "renamer7", "Batch Renamer", "Rename many corpus files at once" },
    { "fetcher7", "Web Fetcher", "Fetch web pages into a corpus" },
    { "languages7", "Language Chooser", "Choose languages and their sorting and letters" },
    { "sampler7", "Corpus Sampler", "Take a random sample of a corpus" },
    { "filesviewer7", "File Viewer", "View files and their details" },
    { "pairfinder7", "Pair Finder", "Find the texts of a corpus that form pairs" },
    { "versioncheck7", "Version Checker", "Check whether a newer version of the suite exists" },
    { "scripteditor7", "Script Editor", "Write and check batch scripts" },
};

const ToolDescription *DescriptionOf(const std::string &program)
{
    for (const ToolDescription &d : kDescriptions)
        if (program == d.program)
            return &d;
    return nullptr;
}

// The three main tools have icons of their own; the utilities share one.
std::string IconOfTool(int tool)
{
    if (tool == tool_controller || tool == tool_tallier || tool == tool_contexa
        || tool == tool_salient)
        return GetShortToolFilename(tool).toStdString();
    return "verbarium7-utility";
}

std::string XmlEscape(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::vector<int> OwnListTypes()
{
    std::vector<int> types;
    for (int t = 0; t < kListTypeCount; ++t)
        if (!MimeTypeOfListType(t).empty())
            types.push_back(t);
    return types;
}

std::string DesktopEntry(int tool, const ToolDescription &d)
{
    const std::string program = d.program;
    const bool controller = tool == tool_controller;
    std::string s = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
    s += "Name=" + std::string(controller ? "Verbarium Tools" : Tool_Name(tool).toStdString())
        + "\n";
    s += "GenericName=" + std::string(d.genericName) + "\nComment=" + d.comment + "\n";
    s += "Exec=" + program + " %f\nTryExec=" + program + "\nIcon=" + IconOfTool(tool) + "\n";
    s += "Terminal=false\nStartupNotify=true\nCategories=Education;Languages;\n";
    s += "Keywords=corpus;linguistics;texts;words;\n";
    if (controller) {
        // Suite files open in the Controller, which passes them on to their tool.
        s += "MimeType=";
        for (const int t : OwnListTypes())
            s += MimeTypeOfListType(t) + ";";
        s += "\n";
    }
    return s;
}

// Result files of the engine start with "VBRESULT" and their kind, so their type is known by
// content even where another program's type claims the same extension.
std::string MagicOf(int listType)
{
    using namespace vb::engine;
    uint32_t kind = 0;
    switch (listType) {
    case vl_wordlist: kind = kKindWordList; break;
    case vl_dazazevance: kind = kKindConc; break;
    case vl_keywords: kind = kKindKeywords; break;
    case vl_index: kind = kKindIndexTokens; break;
    default: return {};
    }
    return "    <magic priority=\"60\">\n"
           "      <match type=\"string\" value=\"VBRESULT\" offset=\"0\">\n"
           "        <match type=\"little32\" value=\"" + std::to_string(kind) + "\" offset=\"8\"/>\n"
           "      </match>\n    </magic>\n";
}

} // namespace

std::string MimeTypeOfListType(int listType)
{
    const QStringList own = VBFileExtensions().split(QLatin1Char(';'));
    const QString ext = DefaultExtFromListType(listType);
    if (ext.size() < 2 || !own.contains(ext.mid(1)))
        return {};
    std::string name = "application/x-verbarium7-";
    bool gap = false;
    for (const char c : ListTypeDescription(listType).toStdString()) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && name.back() != '-')
                name += '-';
            name += char(std::tolower(static_cast<unsigned char>(c)));
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

std::optional<std::vector<GeneratedFile>> DesktopEntries(std::string &error)
{
    std::vector<GeneratedFile> files;
    for (int tool = 0; tool <= tool_controller; ++tool) {
        const std::string program = GetShortToolFilename(tool).toStdString();
        const ToolDescription *d = DescriptionOf(program);
        if (!d) {
            error = "no description of the tool program \"" + program + "\"";
            return std::nullopt;
        }
        files.push_back({ "applications/" + program + ".desktop", DesktopEntry(tool, *d) });
    }
    return files;
}

GeneratedFile MimePackage()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!-- The file types of Verbarium Tools. Generated from the suite's list-type "
                    "table; do not edit. -->\n"
                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const int t : OwnListTypes()) {
        s += "  <mime-type type=\"" + MimeTypeOfListType(t) + "\">\n";
        s += "    <comment>Verbarium Tools " + XmlEscape(ListTypeDescription(t).toStdString())
            + "</comment>\n";
        s += "    <icon name=\"" + IconOfTool(ToolTypeFromListType(t)) + "\"/>\n";
        // Below the usual weight: an extension another program's type also claims stays
        // theirs unless the content says otherwise.
        s += "    <glob pattern=\"*" + DefaultExtFromListType(t).toStdString()
            + "\" weight=\"40\"/>\n";
        s += MagicOf(t) + "  </mime-type>\n";
    }
    return { "mime/packages/verbarium7.xml", s + "</mime-info>\n" };
}

} // namespace vb::installgen
