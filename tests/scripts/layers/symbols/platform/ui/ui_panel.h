/*
 * Declares the panel runner that frame_delivery.cpp reaches through its own prototype.
 */
#pragma once
void TKPlantedRunPanel();
