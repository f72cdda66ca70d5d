// CObject and CRuntimeClass: the base of the class library's serialisable
// classes, with their run-time class record (name, object size, schema) and
// dynamic creation. Records are constant and live as long as the program.
#pragma once

#include "platform/base/types.h"

class CArchive;
class CObject;

// The schema bit that marks a class whose Serialize reads earlier schemas.
#define VERSIONABLE_SCHEMA (0x80000000u)

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();

  // A new object of the class (the caller owns it); null for a class
  // without dynamic creation.
  [[nodiscard]] CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  bool IsNamed(const char* name) const;
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // The class library's own form stores nothing; classes with a form of
  // their own override it.
  virtual void Serialize(CArchive& archive);
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass() == cls; }

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// In the class: the run-time class record, its getter and dynamic creation.
#define DECLARE_SERIAL(class_name)                       \
 public:                                                 \
  static const CRuntimeClass class##class_name;          \
  const CRuntimeClass* GetRuntimeClass() const override; \
  [[nodiscard]] static CObject* CreateObject();

// In the class's source file.
#define IMPLEMENT_SERIAL(class_name, schema)                                                                        \
  const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), (schema), \
                                                       &class_name::CreateObject};                                  \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return &class##class_name; }                           \
  CObject* class_name::CreateObject() { return new class_name; }

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
