/*
 * Declares the delivery function that runs the toolkit panel by prototype.
 */
#pragma once
void DeliveryPlantedAsk();
