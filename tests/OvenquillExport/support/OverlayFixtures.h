#pragma once

// Plans, presets and helpers for tests of what presets draw over footage.

#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace ovenquill::testing {

// Makes sure a QGuiApplication exists (text needs one).
void ensureGui();

// The three included presets, in order.
const std::vector<VisualPreset>& includedPresets();

// A plan of an intro (1.5 s), an ingredients clip (2 s), two method clips
// (2 s and 3 s) and an outro (2 s), with a few ingredient lines; the media
// paths name "take.mov".
RenderPlan overlayPlan();

// A long recipe: 40 ingredients, 30 steps, a 200-character word, right-to-
// left and CJK text and emoji.
RenderPlan longRecipePlan();

// A signature preset built in code.
VisualPreset signaturePreset();

// Writes an image to the build folder's screenshots/ folder.
void saveScreenshot(const QImage& image, const std::string& name);

// A frame of `size` filled with one opaque colour.
QImage footage(QSize size, QColor colour);

}  // namespace ovenquill::testing
