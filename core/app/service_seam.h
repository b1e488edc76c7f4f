#pragma once
// The program's seams: the services that a layer reaches through an interface it declares itself,
// with a do-nothing default in place until the program binds the real service at start-up. A
// service of the program's context has its seam in its slot (core/app/program_context.h); any
// other seam is declared once, beside the binding it describes, with the question "is it bound
// now?" answered from that binding; the program's start-up line of stand-ins and its test read every
// seam from here, so no list of them is kept by hand and a seam cannot be left out of it.
//
//     IFooHost g_noHost;
//     IFooHost* g_host = &g_noHost;
//     const CServiceSeam g_hostSeam{"IFooHost", [] { return g_host != &g_noHost; }};
//
// A seam is an object of static storage duration: it links itself into the program's list while
// the program starts and stays there.

#include <string>
#include <typeinfo>
#include <vector>

class CServiceSeam {
public:
    using BoundQuestion = bool (*)();

    CServiceSeam(const char* name, BoundQuestion bound);
    CServiceSeam(const CServiceSeam&) = delete;
    CServiceSeam& operator=(const CServiceSeam&) = delete;
    virtual ~CServiceSeam() = default;

    const char* Name() const { return m_name; }
    virtual bool IsBound() const { return m_bound(); }

    // Every seam linked into the program, by name (then by the order of declaration).
    static std::vector<const CServiceSeam*> All();
    // The names of the seams that are not bound now, by name.
    static std::vector<std::string> Unbound();

protected:
    // A seam that answers through its own IsBound (a service slot, core/app/program_context.h).
    explicit CServiceSeam(const char* name);

private:
    const char* m_name;
    BoundQuestion m_bound = nullptr;
    const CServiceSeam* m_next;
};

// Whether a service pointer is bound to a real service: not null and not an object of the
// interface's own do-nothing class.
template <class T>
bool IsRealService(const T* service)
{
    return service != nullptr && typeid(*service) != typeid(T);
}
