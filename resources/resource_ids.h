// Every resource id the code names: dialog templates and their controls, menus, accelerator
// tables, commands, icons and strings. Include this header; never write an id as a number.
//
// The template and control ids come from the templates themselves (resources/dialogs/*.json,
// through the generated dialog_control_ids.h): ids::MainWindow::Play. A control's tooltip is
// the string of its id in resources/strings.json, so those ids name the strings too. The rest
// is here.
#pragma once

#include "resources/dialog_control_ids.h"

namespace kettrik::ids {

// Menus and accelerator tables (resources/menus, resources/accelerators).
inline constexpr int MainMenu = 131;
inline constexpr int OscillatorTabMenu = 152; // its popups: the tab row's menu, the field menus
inline constexpr int MainAccelerators = 150;

// Icons (resources/icons/<id>.svg).
inline constexpr int ApplicationIcon = 128;
inline constexpr int ZoomIcon = 133;
inline constexpr int AmplitudeIcon = 134;
inline constexpr int FrequencyIcon = 135;
inline constexpr int WaveshapeIcon = 136;
inline constexpr int CutoffIcon = 145;
inline constexpr int ResonanceIcon = 146;

} // namespace kettrik::ids

// The command ids of the main window's menus, accelerators and context menu.
namespace kettrik::command {

inline constexpr int About = 16;
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 32785;
inline constexpr int FileExit = 32773;
inline constexpr int EditUndo = 57643;
inline constexpr int EditRedo = 57644;
inline constexpr int EditCut = 57635;
inline constexpr int EditCopy = 57634;
inline constexpr int EditPaste = 57637;
inline constexpr int InsertOscillator = 32775; // "Insert Oscillator", "Insert &Before"
inline constexpr int DeleteOscillator = 32776; // "Delete Oscillator", "&Delete"
inline constexpr int InsertAfter = 32791;
inline constexpr int StateOn = 32798;
inline constexpr int StateOff = 32799;
inline constexpr int StateInaudible = 32800;
inline constexpr int SampleFrequency22050 = 32809;
inline constexpr int SampleFrequency44100 = 32810;
inline constexpr int SampleFrequency48000 = 32811;
inline constexpr int Normalize = 32807;
inline constexpr int PattermoorPage = 32808;
inline constexpr int RegisterTuaregPlugin = 32806;
inline constexpr int AuthorHomepage = 32815;
inline constexpr int AuthorMusic = 32816;
inline constexpr int AuthorSoftware = 32823;
inline constexpr int LatestVersion = 32818;
inline constexpr int SoundLibrary = 32819;
inline constexpr int Chat = 32837;
inline constexpr int GetNewsNow = 32821;
inline constexpr int NewsSettings = 32822;
inline constexpr int Documentation = 32826;
// The items of File, Recent Sounds: the newest first, one id each.
inline constexpr int RecentSoundFirst = 32901;
inline constexpr int RecentSoundLast = 32908;

} // namespace kettrik::command

// The commands of the frequency and time boxes' context menus.
namespace kettrik::field_command {

inline constexpr int Hz = 32827;
inline constexpr int Note = 32828;
inline constexpr int SnapToNote = 32829;
inline constexpr int Milliseconds = 32830;
inline constexpr int Beats = 32831;
inline constexpr int SnapQuarter = 32832; // then 1/8, 1/16, 1/32 in order
inline constexpr int SnapNone = 32836;
inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Paste = 57637;

} // namespace kettrik::field_command
