/*
 * Holds the panel's start texts and three preset conversions as string literals; each value
 * becomes a number only when published through ParseColourNumber.
 */
#include "ColourSpacePresets.h"

const ColourSpacePanelTexts kColourStartValues = {
    {"1", "0", "0", "0", "1", "0", "0", "0", "1"},
    {"0", "0", "0"},
    {"red", "green", "blue"},
};

const char* const kColourInputNames[3] = {"R", "G", "B"};

const ColourSpacePanelTexts kColourPresetYuv = {
    {"0.299", "0.587", "0.114", "-0.147", "-0.289", "0.436", "0.615", "-0.515", "-0.1"},
    {"0", "128", "128"},
    {"Y", "U", "V"},
};

const ColourSpacePanelTexts kColourPresetCieXyz = {
    {"3.24079", "-1.53715", "-0.498538", "-0.969256", "1.875992", "0.041556", "0.055648",
     "-0.204043", "1.057311"},
    {"0", "0", "0"},
    {"X", "y", "Z"},
};

// Each "-1" parses to -1.0, so all nine published coefficients equal -1.
const ColourSpacePanelTexts kColourPresetHsv = {
    {"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"},
    {"0", "0", "0"},
    {"HSV (H)", "HSV (S)", "HSV (V)"},
};
