#pragma once
// snEventData: a named event of the setup data, with the default values its keys start from.

struct snEventData {
    char* name;
    int intValue;
    float floatValue;
    char* stringValue; // owned, or null
};

/** 0, 0.0 and no text; the name is copied. */
snEventData* snEventData_create(const char* name);
/** Frees the string value, the name and the record; null is ignored. */
void snEventData_dispose(snEventData* self);
