// A module whose only content is its resource table.
extern "C" int kvrcTestModuleAnchor() {
    return 1;
}
