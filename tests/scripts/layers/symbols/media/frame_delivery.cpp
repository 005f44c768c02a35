// Runs a panel of the toolkit, which media/ is held apart from, through a
// prototype written by hand.
void TKPlantedRunPanel();
void DeliveryPlantedAsk() { TKPlantedRunPanel(); }
