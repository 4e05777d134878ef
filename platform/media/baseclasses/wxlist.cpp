// CBaseList: the doubly linked pointer list.
#include "streams.h"
#include <new>

// The name and count arguments are ignored; an empty list has both ends null and a count of 0.
CBaseList::CBaseList(LPCTSTR, INT) : m_pFirst(NULL), m_pLast(NULL), m_Count(0) {}

CBaseList::~CBaseList() {
    RemoveAll();
}

// Deletes only the nodes; the objects they point to stay with the caller, and the destructor
// relies on this too.
void CBaseList::RemoveAll() {
    for (CNode* p = m_pFirst; p;) {
        CNode* next = p->pNext;
        delete p;
        p = next;
    }
    m_pFirst = m_pLast = NULL;
    m_Count = 0;
}

// NULL acts as the position outside both ends, so Next(NULL) gives the head and Next(tail) gives
// NULL.
POSITION CBaseList::Next(POSITION pos) const {
    return pos ? (POSITION)((CNode*)pos)->pNext : GetHeadPositionI();
}

// Mirror of Next: Prev(NULL) gives the tail and Prev(head) gives NULL.
POSITION CBaseList::Prev(POSITION pos) const {
    return pos ? (POSITION)((CNode*)pos)->pPrev : GetTailPositionI();
}

void* CBaseList::GetNextI(POSITION& rp) const {
    if (rp == NULL) return NULL;
    CNode* p = (CNode*)rp;
    rp = (POSITION)p->pNext;
    return p->pObject;
}

void* CBaseList::GetI(POSITION p) const {
    return p ? ((CNode*)p)->pObject : NULL;
}

POSITION CBaseList::FindI(void* pObj) const {
    for (CNode* p = m_pFirst; p; p = p->pNext)
        if (p->pObject == pObj) return (POSITION)p;
    return NULL;
}

void* CBaseList::RemoveHeadI() {
    return RemoveI((POSITION)m_pFirst);
}

void* CBaseList::RemoveTailI() {
    return RemoveI((POSITION)m_pLast);
}

// Unlinks the run first..last, both included, and returns its length; last must be reachable from
// first by pNext. Example: detaching nodes 2..4 of a 5-node list returns 3, links node 1 to node 5
// and leaves a count of 2. A null neighbour means the run touched an end, so that end pointer of
// the list moves instead.
int CBaseList::Detach(CNode* first, CNode* last) {
    int n = 1;
    for (CNode* p = first; p != last; p = p->pNext)
        n++;
    (first->pPrev ? first->pPrev->pNext : m_pFirst) = last->pNext;
    (last->pNext ? last->pNext->pPrev : m_pLast) = first->pPrev;
    first->pPrev = NULL;
    last->pNext = NULL;
    m_Count -= n;
    return n;
}

void* CBaseList::RemoveI(POSITION pos) {
    if (pos == NULL) return NULL;
    CNode* p = (CNode*)pos;
    Detach(p, p);
    void* pObject = p->pObject;
    delete p;
    return pObject;
}

POSITION CBaseList::Insert(CNode* prev, CNode* next, void* pObject) {
    // With nothrow, a failed allocation returns NULL and leaves the list untouched.
    CNode* p = new (std::nothrow) CNode{prev, next, pObject};
    if (!p) return NULL;
    (prev ? prev->pNext : m_pFirst) = p;
    (next ? next->pPrev : m_pLast) = p;
    m_Count++;
    return (POSITION)p;
}

POSITION CBaseList::AddTailI(void* pObject) {
    return Insert(m_pLast, NULL, pObject);
}

POSITION CBaseList::AddHeadI(void* pObject) {
    return Insert(NULL, m_pFirst, pObject);
}

// After NULL is before the head; before NULL is after the tail.
POSITION CBaseList::AddAfterI(POSITION p, void* pObject) {
    if (p == NULL) return AddHeadI(pObject);
    CNode* node = (CNode*)p;
    return Insert(node, node->pNext, pObject);
}

POSITION CBaseList::AddBeforeI(POSITION p, void* pObject) {
    if (p == NULL) return AddTailI(pObject);
    CNode* node = (CNode*)p;
    return Insert(node->pPrev, node, pObject);
}

// Copies object pointers only, and pList keeps its nodes. If an allocation fails partway, the
// objects already added stay.
BOOL CBaseList::AddTail(CBaseList* pList) {
    for (CNode* p = pList->m_pFirst; p; p = p->pNext)
        if (!AddTailI(p->pObject)) return FALSE;
    return TRUE;
}

BOOL CBaseList::AddHead(CBaseList* pList) {
    // Walking pList backwards while adding at the head keeps pList's order. Example: pList A, B
    // adds B and then A, giving A, B in front.
    for (CNode* p = pList->m_pLast; p; p = p->pPrev)
        if (!AddHeadI(p->pObject)) return FALSE;
    return TRUE;
}

BOOL CBaseList::AddAfter(POSITION pos, CBaseList* pList) {
    for (CNode* p = pList->m_pFirst; p; p = p->pNext) {
        // Each new node becomes the anchor for the next one, so pList's order is kept after pos.
        pos = AddAfterI(pos, p->pObject);
        if (!pos) return FALSE;
    }
    return TRUE;
}

BOOL CBaseList::AddBefore(POSITION pos, CBaseList* pList) {
    for (CNode* p = pList->m_pLast; p; p = p->pPrev) {
        pos = AddBeforeI(pos, p->pObject);
        if (!pos) return FALSE;
    }
    return TRUE;
}

// Moves the run from this list's head through pos, both included, onto the end of pList. The nodes
// move themselves, so nothing is allocated and nothing can fail; a NULL pos moves nothing.
BOOL CBaseList::MoveToTail(POSITION pos, CBaseList* pList) {
    if (pos == NULL) return TRUE;
    CNode* first = m_pFirst;
    CNode* last = (CNode*)pos;
    int n = Detach(first, last);
    first->pPrev = pList->m_pLast;
    (pList->m_pLast ? pList->m_pLast->pNext : pList->m_pFirst) = first;
    pList->m_pLast = last;
    pList->m_Count += n;
    return TRUE;
}

BOOL CBaseList::MoveToHead(POSITION pos, CBaseList* pList) {
    // Here a NULL pos means the whole list; otherwise only the nodes after pos go to the front of
    // pList.
    CNode* first = pos ? ((CNode*)pos)->pNext : m_pFirst;
    if (first == NULL) return TRUE;
    CNode* last = m_pLast;
    int n = Detach(first, last);
    last->pNext = pList->m_pFirst;
    (pList->m_pFirst ? pList->m_pFirst->pPrev : pList->m_pLast) = last;
    pList->m_pFirst = first;
    pList->m_Count += n;
    return TRUE;
}

void CBaseList::Reverse() {
    for (CNode* p = m_pFirst; p;) {
        CNode* next = p->pNext;
        // Swapping each node's two links reverses the chain in place; next is saved first because
        // pNext is overwritten.
        p->pNext = p->pPrev;
        p->pPrev = next;
        p = next;
    }
    CNode* first = m_pFirst;
    m_pFirst = m_pLast;
    m_pLast = first;
}
