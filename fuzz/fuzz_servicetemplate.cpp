// The connection manager's name from the service template.
#include "fuzzsupport.h"

#include "quiboservicetemplate.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QuiboServiceTemplate::managerName(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
