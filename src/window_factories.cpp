/*
 * Gathers the factories of the seven window families in their fixed order.
 */
#include "window_factories.h"

WindowFactories windowFactories() {
    return {createAddWindow,       createShowWindow,   createSelectWindow, createListWindow,
            createRecordingWindow, createReportWindow, createHelpWindow};
}
