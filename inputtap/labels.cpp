// The global methods: key-code labels and the tracker's modifier state.
#include "frame/host_entry.h"
#include "inputtap/methods.h"
#include "inputtap/kernels/key_label.h"
#include "inputtap/kernels/tracker.h"

HostString* KeyCodeLabel(int32_t keycode) {
  char label[kMaxKeyLabel];
  const int length = KeyCodeLabelText(static_cast<uint32_t>(keycode), label);
  return BuildHostString(label, length);
}

int32_t ModifierState() { return tracker.modifierState; }
