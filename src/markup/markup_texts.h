#pragma once

// The wording of the shared message texts the mark-up lists use, by identifier.
// Placeholders are %1, %2 in QString::arg order.

#include <QString>

namespace vb::markup::texts {

QString VBWarning();
QString VBTagFormatWrong();   // %1 entry, %2 list name
QString VBHasaHoleAtBytes();  // %1 byte offset
QString VBContinue();
QString VBIncludeXQ();        // %1 tag
QString VBTags();
QString VBCharacterEntities();
QString VBTagFile();
QString VBTagsToTranslate();
QString VBNmanyEntriesFound(); // %1 count
QString VBClearCaption();
QString VBLoadCaption();
QString VBUNusualLine();
QString FailedToRead();        // %1 file
QString VBAdd();
QString VBSetNumber();         // %1 number
QString VBTagSetNameQ();
QString VBToStr();
QString VBOrStr();
QString VBKeep();
QString VBCut();
QString VBCutXCharacters();    // %1 number
QString VBSwitchOnNeedsSwitchOff();

} // namespace vb::markup::texts
