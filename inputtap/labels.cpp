// The two global methods: key-code labels and the tracker's modifier state.
#include "frame/host_entry.h"
#include "inputtap/inputtap.h"
#include "inputtap/tracker/key_label.h"
#include "inputtap/tracker/tracker.h"

HostString* KeyCodeLabel(int32_t keycode) {
  char label[kMaxKeyLabel];
  const int length = KeyCodeLabelText(static_cast<uint32_t>(keycode), label);
  return BuildHostString(label, length);
}

int32_t ModifierState() { return tracker.modifierState; }
