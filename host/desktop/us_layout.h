// The simulated desktop's keyboard layout: US English, with the grave-accent key
// (VK_OEM_3) made a dead key so that dead-key handling can be exercised.
//
// Scan codes are those of a PC keyboard (set 1). Translation follows the keyboard
// state the caller passes, like ToAscii, and the US layout's own table: each key types
// one thing with no modifier, with Shift, with Control and with both, or nothing (the
// keypad's digits only without a modifier, Control+Shift+2 a NUL); Caps Lock acts as
// Shift on the letters, Alt alone changes nothing, Control with Alt types nothing. The
// left and right modifier keys have their own scan codes. A pending dead accent
// combines with the next character: space gives the accent itself, a vowel its
// accented form (Windows-1252), anything else the accent followed by the character;
// the accent key pressed twice gives two accents.
#pragma once

#include <cstdint>

namespace host::desktop {

constexpr uint8_t kDeadGrave = '`';

// MAPVK_VK_TO_VSC: the scan code of a virtual key, 0 if the layout has none.
uint32_t ScanCodeOf(uint32_t vk);
// MAPVK_VSC_TO_VK: the virtual key of a scan code (the keypad's digits for 0x47-0x53).
uint32_t VirtualKeyOfScanCode(uint32_t scan);
// Whether the key is on the extended part of the keyboard (arrows, Ins/Del block, ...).
bool IsExtendedKey(uint32_t vk);
// MAPVK_VK_TO_CHAR: the unshifted character (letters upper case), with bit 31 set for
// a dead key; 0 if none.
uint32_t CharOfVirtualKey(uint32_t vk);

// ToAscii with the thread's pending dead key in `pendingDead` (0 = none).
int TranslateKey(uint32_t vk, const uint8_t state[256], uint16_t out[2], uint8_t& pendingDead);

// The virtual key a keypad digit sends: VK_NUMPADn with Num Lock on, the navigation
// key printed on it otherwise (VK_CLEAR for 5).
uint32_t KeypadVirtualKey(int digit, bool numLock);

}  // namespace host::desktop
