/*
 * Supplies each message text through Qt's translation lookup in the "markup" context, so a loaded
 * translator can replace the English wording. Each function returns a fresh QString on every call,
 * and callers fill the placeholders with QString::arg.
 */
#include "markup/markup_texts.h"

#include <QCoreApplication>

namespace vb::markup::texts {

namespace {
// Every text shares this one context, which translation files must use as well.
QString tr(const char *s) { return QCoreApplication::translate("markup", s); }
} // namespace

QString VBWarning() { return tr("Warning"); }
QString VBTagFormatWrong() { return tr("The entry \"%1\" in the %2 file is not in the right format."); }
QString VBHasaHoleAtBytes() { return tr(" has a zero byte (a hole) at byte %1"); }
QString VBContinue() { return tr("Continue?"); }
QString VBIncludeXQ() { return tr("\"%1\" does not look like a tag. Include it?"); }
QString VBTags() { return tr("tags"); }
QString VBCharacterEntities() { return tr("character entities"); }
QString VBTagFile() { return tr("Tag file"); }
QString VBTagsToTranslate() { return tr("Entities to translate"); }
QString VBNmanyEntriesFound() { return tr("%1 entries found"); }
QString VBClearCaption() { return tr("Clear"); }
QString VBLoadCaption() { return tr("Load"); }
QString VBUNusualLine() { return tr("Unusual entries"); }
QString FailedToRead() { return tr("Failed to read %1"); }
QString VBAdd() { return tr("Add"); }
QString VBSetNumber() { return tr("Set number %1"); }
QString VBTagSetNameQ() { return tr("Name of the tag set?"); }
QString VBToStr() { return tr("to"); }
QString VBOrStr() { return tr("or"); }
QString VBKeep() { return tr("Keep"); }
QString VBCut() { return tr("Cut"); }
QString VBCutXCharacters() { return tr("cut %1 characters at the start of each line"); }
QString VBSwitchOnNeedsSwitchOff()
{
    return tr("Each end marker needs its start marker, and the markers must come in pairs.");
}

} // namespace vb::markup::texts
