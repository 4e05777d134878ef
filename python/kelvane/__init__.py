"""Kelvane for Python: the toolkit's edge detector, registry and media graphs.

    import kelvane
    edges, high, low = kelvane.canny(frame)            # a (h, w, 3) uint8 BGR array
    for seconds, frame in kelvane.Graph("clip.avi", filters=["Ridgemark Filter"]):
        ...

canny    the Ridgemark filter's Canny detector on a numpy frame
Graph    a media graph (file, camera or source filter, then named filters),
         iterated frame by frame as numpy arrays
filters  the registered filters; devices: the video capture devices
GraphError  raised when a platform call fails (.status, .text)

Batch runs over many clips on dask.distributed: python3 -m kelvane.batch --help
"""
from collections import namedtuple

from ._kelvane import Graph, GraphError, canny

__all__ = ["canny", "Graph", "GraphError", "filters", "devices", "FilterInfo", "DeviceInfo"]

FilterInfo = namedtuple("FilterInfo", "name clsid merit category")
FilterInfo.__doc__ = """A registry entry: friendly name, class id ("{...}"), merit (None when
the entry records none) and the category it is listed in ("DirectShow Filters",
"Video Capture Sources", ...)."""

DeviceInfo = namedtuple("DeviceInfo", "name clsid source")
DeviceInfo.__doc__ = """A video capture device: friendly name, class id of the filter that
opens it, and what it plays (a virtual camera's pattern or file) or its device path."""


def filters(category=None):
    """The registered filters, as FilterInfo tuples.

    category: only entries of this category name (e.g. "DirectShow Filters",
    the filters a Graph's filters= names are looked up in).
    """
    from . import _kelvane

    found = [FilterInfo(*entry) for entry in _kelvane.filters()]
    return [f for f in found if category is None or f.category == category]


def devices():
    """The video capture devices, virtual cameras included, as DeviceInfo tuples."""
    from . import _kelvane

    return [DeviceInfo(*entry) for entry in _kelvane.devices()]
