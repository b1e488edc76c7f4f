#pragma once
// CRefObjectPersistent: the saveable root (class id, load and save with the root's defaults)
// with the counted root's reference count, 1 after construction. Records of the computer player
// derive from it. The count itself is not part of the stream form.

#include "core/containers/ref_object.h"
#include "core/io/saved/serializable.h"

class CRefObjectPersistent : public CSerializable, public CRefObject {};
