#pragma once
// snEvent: one key of an event timeline: the event data it fires, its time and the values it carries.

struct snEventData;

struct snEvent {
    snEventData* data; // not owned
    float time;        // seconds into the animation
    int intValue;
    float floatValue;
    char* stringValue; // owned, or null
};

/** An event of data keyed at time, with 0, 0.0 and no text (the readers fill the values). */
snEvent* snEvent_create(snEventData* data, float time);
/** Frees the string value and the record; null is ignored. */
void snEvent_dispose(snEvent* self);
