// SPDX-License-Identifier: GPL-3.0-or-later
// The server's pointer devices probed through XInput 2: the XTest pointer, its acceleration, and
// whether any other pointer is there.
#include "host/linux/pointer_devices.h"

#include <cstdint>
#include <cstring>

#include <X11/extensions/XInput2.h>

namespace quillom {

namespace {

// Reads the first item of a device property as an integer; false when the device has no such
// property. XI2 hands items over in their own width (unlike core properties' longs).
bool ReadDeviceInt(Display* display, int device, Atom property, int32_t& value) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool ok = XIGetProperty(display, device, property, 0, 1, False, AnyPropertyType, &type, &format,
                            &items, &after, &data) == Success &&
              items >= 1 && data != nullptr;
    if (ok && format == 8) {
        value = data[0];
    } else if (ok && format == 16) {
        int16_t v = 0;
        std::memcpy(&v, data, sizeof v);
        value = v;
    } else if (ok && format == 32) {
        std::memcpy(&value, data, sizeof value);
    } else {
        ok = false;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return ok;
}

} // namespace

PointerDevices QueryPointerDevices(Display* display) {
    PointerDevices found;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error) == 0 ||
        XIQueryVersion(display, &major, &minor) != Success) {
        return found;
    }
    found.known = true;
    const Atom xtest_device = XInternAtom(display, "XTEST Device", True);
    int client_pointer = 0;
    XIGetClientPointer(display, None, &client_pointer);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    // A client that has not chosen its pointer is told 0, and the server gives it the first
    // master pointer as soon as it acts on the pointer.
    for (int i = 0; i < count && client_pointer == 0; ++i) {
        if (devices[i].use == XIMasterPointer) {
            client_pointer = devices[i].deviceid;
        }
    }
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& d = devices[i];
        if (d.use != XISlavePointer && d.use != XIFloatingSlave) {
            continue;
        }
        int32_t is_xtest = 0;
        if (xtest_device != None && ReadDeviceInt(display, d.deviceid, xtest_device, is_xtest) &&
            is_xtest != 0) {
            if (d.use == XISlavePointer && d.attachment == client_pointer && found.xtest < 0) {
                found.xtest = d.deviceid;
            }
        } else if (d.use == XISlavePointer) {
            found.others = true;
        }
    }
    XIFreeDeviceInfo(devices);
    return found;
}

// Current X servers never accelerate their XTest pointers, which therefore carry no
// acceleration properties at all; older ones accelerated them like a mouse unless the device's
// profile was "none" (-1). Without XInput 2 there is no telling.
bool XTestMotionIsUnscaled(Display* display, const PointerDevices& pointers) {
    if (pointers.xtest < 0) {
        return false;
    }
    const Atom accel_profile = XInternAtom(display, "Device Accel Profile", True);
    int32_t profile = 0;
    return accel_profile == None ||
           !ReadDeviceInt(display, pointers.xtest, accel_profile, profile) || profile == -1;
}

} // namespace quillom
