// Lets a pooled object reset itself when the pool builds it and each time it is handed out.
#pragma once

class IPoolObject {
public:
    virtual ~IPoolObject() = default;
    // Once, right after the warm-up has built and deactivated the object.
    virtual void OnObjectSpawn() = 0;
    // Every time the object is handed out, after it has been placed and activated.
    virtual void OnObjectGet() = 0;
};
