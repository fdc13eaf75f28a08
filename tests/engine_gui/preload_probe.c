/* A library with no content of its own, which a web process loads ahead when it is told to. */
int velk_preload_probe = 1;
