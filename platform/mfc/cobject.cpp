/*
 * Gives the root class its run-time record, whose null creator makes CreateObject return null, and
 * an empty default form.
 */
#include "platform/mfc/cobject.h"

#include <cstring>

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr};

bool CRuntimeClass::IsNamed(const char* name) const { return name && std::strcmp(m_lpszClassName, name) == 0; }

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}
