#pragma once
// Translates the shared settings buffer's records into the engine's plain settings, and
// makes the lists a tool wants available to the engine.
#include "engine/lemmatiser.h"
#include "engine/settings.h"

#include <QString>

namespace vb::batch {

// The settings a computation of `tool` (0 word list, 1 dazazevance, 2 key words) runs with.
engine::AllSettings EngineSettingsFromBuffer(int tool);

// The "<*>,[*]" form of the mark-up to ignore, as pairs of opening and closing characters.
std::vector<std::pair<char32_t, char32_t>> ParseIgnoreTags(const QString &pattern);

// Loads into `lemmatiser` the stop, lemma and match lists that `tool` wants (by the buffer's
// wanted flags and file names) and that are not loaded yet; a match template is set from
// the match-list settings. Sets the engine's list choices accordingly.
void PrepareLists(int tool, engine::Lemmatiser &lemmatiser, engine::ListChoices &choices);

} // namespace vb::batch
