// The objectNames of the window's controls, in declaration order. TForm1
// names its controls with them; the tests find the controls by them.
#pragma once

namespace quillomar::window::names {

inline constexpr char mmoLog[] = "mmoLog";
inline constexpr char lblCurrentPrime[] = "lblCurrentPrime";
inline constexpr char lblMaxGap[] = "lblMaxGap";
inline constexpr char cxLabel1[] = "cxLabel1";
inline constexpr char cxLabel2[] = "cxLabel2";
inline constexpr char btnPause[] = "btnPause";
inline constexpr char btnStart[] = "btnStart";
inline constexpr char edtFirst[] = "edtFirst";
inline constexpr char btnLeft[] = "btnLeft";
inline constexpr char btnRight[] = "btnRight";
inline constexpr char btnSearch[] = "btnSearch";
inline constexpr char edtSibiles[] = "edtSibiles";
inline constexpr char lblSibiles[] = "lblSibiles";
inline constexpr char lblSibilesAll[] = "lblSibilesAll";
inline constexpr char btnParzyste[] = "btnParzyste";

inline constexpr const char* kAll[] = {mmoLog,   lblCurrentPrime, lblMaxGap, cxLabel1,   cxLabel2,
                                       btnPause, btnStart,        edtFirst,  btnLeft,    btnRight,
                                       btnSearch, edtSibiles,     lblSibiles, lblSibilesAll, btnParzyste};

}  // namespace quillomar::window::names
