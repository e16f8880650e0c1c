// Keystroke records: setting one up, clearing it when its object goes, and its chord.
//
// The chord of a keystroke K is K followed by the keystrokes reached through
// `previous`, most recent first, leaving out those already released when K went down
// (an upSequence that is non-zero and below K's downSequence). A left-out keystroke is
// passed over, not a stop. So the chord is exactly the set of keys down at K's press,
// and it never changes once K exists: a member released later gets a later number.
#pragma once

#include <cstdint>

#include "inputtap/kernels/records.h"

// Every field 0 except `self`.
void InitKeystroke(KeystrokeData* k, ObjectRef self);

// Drops the references the record holds (its target and its previous keystroke) and
// zeroes it: the end of a Keystroke object's life.
void ClearKeystroke(KeystrokeData* k);

// The number of keystrokes in k's chord (at least 1), cached in the record.
uint16_t ChordCount(KeystrokeData* k);

// The chord member at `index` (0 is k itself), or null. As a quirk of the interface,
// the oldest member is never returned: indexes run from 0 to Count - 2.
KeystrokeData* ChordMember(KeystrokeData* k, int32_t index);
