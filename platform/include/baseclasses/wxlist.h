// CBaseList and its typed face CGenericList<T>: a doubly linked list of
// pointers walked with POSITION cursors. The list never owns the objects.
//
// A POSITION names one node; NULL is "before the head / past the tail".
// GetNext(pos) returns the object at pos and moves pos on (NULL after the
// tail). The Add functions return the new node's POSITION, NULL when memory
// ran out. A POSITION stays valid until its own node is removed.
#pragma once
#include "windows.h"

#ifndef KV_POSITION_DEFINED
#define KV_POSITION_DEFINED
struct __POSITION {
    int unused;
};
typedef __POSITION* POSITION;
#endif

const int DEFAULTCACHE = 10; // accepted for source compatibility; nodes are not cached

class CBaseList {
public:
    explicit CBaseList(LPCTSTR pName, INT iItems = DEFAULTCACHE);
    ~CBaseList();
    CBaseList(const CBaseList&) = delete;
    CBaseList& operator=(const CBaseList&) = delete;

    void RemoveAll();
    POSITION GetHeadPositionI() const { return (POSITION)m_pFirst; }
    POSITION GetTailPositionI() const { return (POSITION)m_pLast; }
    int GetCountI() const { return m_Count; }

    // The position after / before pos (NULL past either end; NULL before
    // the head gives the head for Next and the tail for Prev).
    POSITION Next(POSITION pos) const;
    POSITION Prev(POSITION pos) const;

    // Moves the nodes up to and including pos to the tail of pList (pos NULL
    // moves nothing).
    BOOL MoveToTail(POSITION pos, CBaseList* pList);
    // Moves the nodes after pos to the head of pList (pos NULL moves all).
    BOOL MoveToHead(POSITION pos, CBaseList* pList);
    void Reverse();

    // Copies of another list's pointers (FALSE when memory ran out: the
    // nodes added so far stay).
    BOOL AddTail(CBaseList* pList);
    BOOL AddHead(CBaseList* pList);
    BOOL AddAfter(POSITION p, CBaseList* pList);
    BOOL AddBefore(POSITION p, CBaseList* pList);

protected:
    struct CNode {
        CNode* pPrev;
        CNode* pNext;
        void* pObject;
    };

    void* GetNextI(POSITION& rp) const;
    void* GetI(POSITION p) const;
    POSITION FindI(void* pObj) const;
    void* RemoveHeadI();
    void* RemoveTailI();
    void* RemoveI(POSITION p);
    POSITION AddTailI(void* pObject);
    POSITION AddHeadI(void* pObject);
    POSITION AddAfterI(POSITION p, void* pObject);
    POSITION AddBeforeI(POSITION p, void* pObject);

private:
    // Links a new node between prev and next (either may be NULL).
    POSITION Insert(CNode* prev, CNode* next, void* pObject);
    // Unlinks nodes first..last (a run of this list) and returns the count.
    int Detach(CNode* first, CNode* last);

    CNode* m_pFirst;
    CNode* m_pLast;
    int m_Count;
};

template <class OBJECT> class CGenericList : public CBaseList {
public:
    explicit CGenericList(LPCTSTR pName, INT iItems = DEFAULTCACHE, BOOL = FALSE, BOOL = TRUE)
        : CBaseList(pName, iItems) {}

    POSITION GetHeadPosition() const { return GetHeadPositionI(); }
    POSITION GetTailPosition() const { return GetTailPositionI(); }
    int GetCount() const { return GetCountI(); }
    OBJECT* GetNext(POSITION& rp) const { return (OBJECT*)GetNextI(rp); }
    OBJECT* Get(POSITION p) const { return (OBJECT*)GetI(p); }
    OBJECT* GetHead() const { return Get(GetHeadPosition()); }
    OBJECT* GetTail() const { return Get(GetTailPosition()); }
    OBJECT* RemoveHead() { return (OBJECT*)RemoveHeadI(); }
    OBJECT* RemoveTail() { return (OBJECT*)RemoveTailI(); }
    OBJECT* Remove(POSITION p) { return (OBJECT*)RemoveI(p); }
    POSITION AddBefore(POSITION p, OBJECT* pObj) { return AddBeforeI(p, pObj); }
    POSITION AddAfter(POSITION p, OBJECT* pObj) { return AddAfterI(p, pObj); }
    POSITION AddHead(OBJECT* pObj) { return AddHeadI(pObj); }
    POSITION AddTail(OBJECT* pObj) { return AddTailI(pObj); }
    BOOL AddTail(CGenericList<OBJECT>* pList) { return CBaseList::AddTail(pList); }
    BOOL AddHead(CGenericList<OBJECT>* pList) { return CBaseList::AddHead(pList); }
    BOOL AddAfter(POSITION p, CGenericList<OBJECT>* pList) { return CBaseList::AddAfter(p, pList); }
    BOOL AddBefore(POSITION p, CGenericList<OBJECT>* pList) {
        return CBaseList::AddBefore(p, pList);
    }
    POSITION Find(OBJECT* pObj) const { return FindI(pObj); }
};
