#ifndef protocols_tests_globalpublishersamples_h_included
#define protocols_tests_globalpublishersamples_h_included

#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"

// Sample values of the global publisher structures, shared by the tests and the benchmark.
inline GlobalPublisher::FeatureMask featureMaskOf(uint64_t word, uint64_t word2)
{
    GlobalPublisher::FeatureMask m;
    m.featureMask = word;
    m.featureMask2 = word2;
    return m;
}

#endif
