#pragma once
// The program's context: the table of services that the layers reach through interfaces they
// declare themselves. Each service has one slot, typed by its interface and declared once beside
// the service's accessor with its do-nothing default; a context holds what is bound in each slot.
// The program (app/) makes one context at start-up, binds the real services into it and keeps it
// current while it runs; a test makes a context of its own, so that what it binds is gone with it
// and two contexts side by side never see each other's services.
//
//     // ui/model_preview.cpp: the slot and the accessor
//     IModelPreview g_noPreview; // draws nothing
//     const TServiceSlot<IModelPreview> g_previewSlot{"IModelPreview", &g_noPreview};
//     IModelPreview& ModelPreview() { return g_previewSlot.Get(); }
//
//     // the program, or a test
//     CProgramContext context;
//     CProgramContextScope current(context);
//     context.Bind<IModelPreview>(&scenePreview);
//
// A slot is a seam (core/app/service_seam.h): the start-up line of stand-ins reads it, and it
// answers "is it bound?" from the current context. State that belongs to one game does not go
// here but into the game session (core/app/game_session_parts.h).

#include "core/app/service_seam.h"

#include <cstddef>
#include <type_traits>

class CProgramContext {
public:
    // The most slots a program has (a slot beyond it stops the program while it starts).
    static constexpr size_t kMaxSlots = 160;

    constexpr CProgramContext() = default;
    ~CProgramContext() { UnbindAll(); }
    CProgramContext(const CProgramContext&) = delete;
    CProgramContext& operator=(const CProgramContext&) = delete;

    // Binds the service of interface I (not owned); null restores the slot's default. Returns
    // what was bound before (null: nothing), for a scope that puts it back.
    template <class I>
    I* Bind(std::type_identity_t<I>* service)
    {
        void*& bound = m_bound[SlotOf<I>()];
        I* previous = static_cast<I*>(bound);
        bound = const_cast<void*>(static_cast<const void*>(service));
        return previous;
    }
    // The service bound for interface I here, or null.
    template <class I>
    I* Bound() const
    {
        return static_cast<I*>(m_bound[SlotOf<I>()]);
    }
    // What is bound in slot number `slot` (SlotOf), or null.
    void* BoundAt(size_t slot) const { return m_bound[slot]; }
    // The context's bundle of kind T: a struct of service pointers that its users fill in field by
    // field (a layer's table of services), made by `make` on first use and freed with the context.
    template <class T>
    T& Bundle(T (*make)())
    {
        const size_t kind = BundleOf<T>();
        if (m_bundles[kind] == nullptr)
            Keep(kind, new T(make()), [](void* bundle) { delete static_cast<T*>(bundle); });
        return *static_cast<T*>(m_bundles[kind]);
    }

    // Takes every binding away and frees the bundles (the slots answer with their defaults again,
    // a bundle is made afresh).
    void UnbindAll();

    // The slot number of interface I, the same in every context; given on its first use.
    template <class I>
    static size_t SlotOf()
    {
        static const size_t slot = NextSlot();
        return slot;
    }

private:
    friend CProgramContext& ProgramContext();
    friend class CProgramContextScope;

    // The current context (see ProgramContext); set only by CProgramContextScope.
    static CProgramContext* s_current;

    static size_t NextSlot();
    static size_t NextBundle();
    template <class T>
    static size_t BundleOf()
    {
        static const size_t kind = NextBundle();
        return kind;
    }
    void Keep(size_t kind, void* bundle, void (*free)(void*));

    void* m_bound[kMaxSlots] = {};
    // The bundles by kind, with what frees each.
    static constexpr size_t kMaxBundles = 8;
    void* m_bundles[kMaxBundles] = {};
    void (*m_freeBundle[kMaxBundles])(void*) = {};
};

// The current context: the program's own while it runs, or the one a scope made current.
inline CProgramContext& ProgramContext() { return *CProgramContext::s_current; }

// Makes a context current for its lifetime, and the previous one current again afterwards.
class CProgramContextScope {
public:
    explicit CProgramContextScope(CProgramContext& context);
    ~CProgramContextScope();
    CProgramContextScope(const CProgramContextScope&) = delete;
    CProgramContextScope& operator=(const CProgramContextScope&) = delete;

private:
    CProgramContext* m_previous;
};

// The slot of one service: its name, its default and the question the start-up line asks of it.
// Declared once, at file scope, beside the service's accessor.
template <class I>
class TServiceSlot final : public CServiceSeam {
public:
    // What the slot's default is: a stand-in (an object of the interface's own class counts as
    // one, bound or not); the service itself (a real implementation that a test or a later piece
    // of work may replace); or nothing, for a class of the program's own that is no interface,
    // which any object bound is.
    enum class Default { StandIn, IsTheService, Absent };

    // A slot answering with `fallback` (not owned; null for a service that callers must find
    // missing) while nothing is bound.
    TServiceSlot(const char* name, I* fallback, Default kind = Default::StandIn)
        : CServiceSeam(name), m_slot(CProgramContext::SlotOf<I>()), m_fallback(fallback), m_kind(kind)
    {
    }

    // The service bound in the current context, else the default (possibly null). Hot: the
    // accessors of the object model call it for every object a tick reaches.
    I* Find() const
    {
        void* bound = ProgramContext().BoundAt(m_slot);
        return bound != nullptr ? static_cast<I*>(bound) : m_fallback;
    }
    // The service bound in the current context, else the default (which the slot must have).
    I& Get() const { return *Find(); }

    bool IsBound() const override
    {
        I* bound = ProgramContext().Bound<I>();
        if (bound == nullptr)
            return m_kind == Default::IsTheService;
        return m_kind == Default::Absent || IsRealService(bound);
    }

private:
    size_t m_slot;
    I* m_fallback;
    Default m_kind;
};
